// The whole client's handling of server messages, with the real scenes: the
// login controller first, then (after a join reply it accepts) the real
// battle screen, HUD, tank templates and movement controllers.
//
// Built twice: fuzz_login_replies starts on the login screen after a join
// was sent, so the input's own join replies and server lists drive the login
// controller; fuzz_battle_match (TB_FUZZ_IN_BATTLE) starts in a match of
// three tanks and the input drives the battle.
//
// Input layout: records of one control byte, a 2-byte big-endian length and
// that many bytes of one encoded SCMessage. The control byte's low two bits
// are how many extra groups of four frames to step after the message; bit 2
// reports a lost connection before it, bit 3 a connect result.
//
// NOTE: a server list's names would send the run to the name resolver; its
// entries are replaced by a loopback address before they are raised.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "battle/battle_trace.h"
#include "battle/player_creation.h"
#include "battle/record_check.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/fx/audio_source.h"
#include "engine/input/input.h"
#include "engine/platform/device.h"
#include "engine/platform/settings.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_camera.h"
#include "framework/deferred_runner.h"
#include "framework/vk_object_pool_manager.h"
#include "login/login_manager.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "proto/proto_codec.h"
#include "scenes/client_scenes.h"
#include "world/i_battle_hud.h"
#include "world/player_creation_hook.h"
#include "world/tank_actor_manager.h"

namespace {

constexpr double kDt = 0.02;

void Step(int frames) {
    for (int i = 0; i < frames; ++i) engine::Engine::Step(kDt);
}

void ResetAll() {
    net::NetworkManager::Reset();
    net::PBNetworkWrapper::Reset();
    engine::Engine::Reset();
    engine::MainThread::Reset();
    engine::Input::Reset();
    engine::UICamera::ResetState();
    world::TankActorManager::Reset();
    world::BattleHud::Reset();
    world::PlayerCreationHook::ClearCreateHook();
    battle::ResetRefusedRecords();
    framework::VkObjectPoolManager::Reset();
    framework::DeferredRunner::Reset();
    engine::AudioSource::ClearPlayed();
}

void SetUpOnce() {
    static const bool done = [] {
        engine::Log::SetSinks({});
        engine::Log::SetLevel(engine::LogLevel::Off);
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-client-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        engine::Settings::SetPath(std::filesystem::path(pattern) / "settings.json");
        engine::Screen::SetSize(1136, 640);
        engine::Device::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        return true;
    }();
    (void)done;
}

void SetVec(GSProto::PBVector3* v, float x, float z) {
    v->set_x(x);
    v->set_y(0);
    v->set_z(z);
}

std::shared_ptr<GSProto::SCMessage> JoinReply() {
    auto join = std::make_shared<GSProto::SCMessage>();
    join->set_icmd(GSProto::CMD_FAST_JOINGAME);
    auto* sc = join->mutable_scfastjoingame();
    sc->set_iresult(0);
    auto* self = sc->mutable_playerinfo();
    self->set_struseruuid("u");
    self->set_entityhandle(1);
    self->set_strnickname("me");
    SetVec(self->mutable_pos(), 0, 0);
    self->set_rotation(0);
    self->set_ihp(100);
    self->set_imaxhp(100);
    self->set_gamelefttime(60);
    for (int h : {2, 3}) {
        auto* o = sc->add_otherplayerlist();
        o->set_objecthandle(h);
        o->set_strnickname("bot");
        SetVec(o->mutable_pos(), 5.0f * static_cast<float>(h), 3);
        o->set_rotation(0);
        o->set_ihp(100);
        o->set_imaxhp(100);
        o->set_colorid(h);
    }
    return join;
}

void Raise(const std::shared_ptr<GSProto::SCMessage>& msg) {
    if (!net::PBNetworkWrapper::mRecvEvent.Empty()) net::PBNetworkWrapper::mRecvEvent.Raise(msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    ResetAll();
    engine::Input::InstallFrameHook();
    scenes::RegisterClientScenes({.server = std::nullopt, .urlIndex = 2});
    engine::SceneManager::LoadScene(std::string(scenes::kBootScene));
    Step(3);
    engine::Ref<login::LoginManager> manager = login::LoginManager::GetInstanceWithoutCreate();
    if (!manager) std::abort();
    manager->OnJoinGameClick();
    manager->OnConnectResult(true);
    Step(1);  // the join goes out
#ifdef TB_FUZZ_IN_BATTLE
    Raise(JoinReply());
    Step(3);
#endif

    constexpr int kMaxMessages = 32;
    size_t at = 0;
    for (int n = 0; n < kMaxMessages && at + 3 <= size; ++n) {
        const uint8_t control = data[at];
        const size_t len = std::min<size_t>((size_t{data[at + 1]} << 8) | data[at + 2], size - at - 3);
        auto msg = std::make_shared<GSProto::SCMessage>();
        const bool decoded = proto::Decode(std::span<const unsigned char>(data + at + 3, len), *msg);
        at += 3 + len;
        if (control & 4) manager->OnClosed();
        if (control & 8) manager->OnConnectResult((control & 16) != 0);
        if (decoded) {
            if (msg->has_scrslist()) {
                auto* list = msg->mutable_scrslist()->mutable_sziplist();
                for (auto& entry : *list) entry = "127.0.0.1";
            }
            Raise(msg);
        }
        Step(1 + (control & 3) * 4);
    }
    Step(2);
    (void)battle::TraceTanks().dump();
    (void)battle::TraceBullets().dump();
    ResetAll();
    return 0;
}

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

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "battle/battle_trace.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/platform/device.h"
#include "engine/platform/resources.h"
#include "engine/platform/settings.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_camera.h"
#include "fuzz/fuzz_quiet.h"
#include "fuzz/fuzz_temp_dir.h"
#include "fuzz/message_records.h"
#include "login/login_manager.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "scenes/client_scenes.h"
#include "scenes/arena_file.h"
#include "tests/support/server_messages.h"
#include "tests/support/state_reset.h"
#include "vkgame.pb.h"
#include "world/tank_actor_manager.h"

namespace {

constexpr double kDt = 0.02;

void Step(int frames) {
    for (int i = 0; i < frames; ++i) engine::Engine::Step(kDt);
}

// The packaged files every input's start reads (the data tables, the
// arena), read once and served from memory from then on.
void KeepResourcesInMemory() {
    auto keep = [](std::string_view path) {
        if (std::optional<engine::ResourceBytes> bytes = engine::Resources::LoadBytes(path)) {
            engine::Resources::Register(path, std::move(*bytes));
        }
    };
    keep(scenes::kArenaResource);
    keep("Export/Localization");
    VkGame::Localization index;
    if (std::optional<engine::ResourceBytes> bytes = engine::Resources::LoadBytes("Export/Localization");
        bytes && index.ParseFromArray(bytes->data(), static_cast<int>(bytes->size()))) {
        for (const VkGame::LocalizationItem& row : index.mszdatalist()) keep("Export/" + row.mlanguage());
    }
}

// A fresh client with a settings file of its own, a landscape screen and a
// network that looks reachable.
void StartClient() {
    static const std::filesystem::path settings = [] {
        fuzzsupport::SilenceLog();
        KeepResourcesInMemory();
        return fuzzsupport::MakeTempDir("fuzz-client") / "settings.json";
    }();
    testsupport::ResetClientState();
    engine::Settings::SetPath(settings);
    engine::Screen::SetSize(1136, 640);
    engine::Device::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
}

#ifdef TB_FUZZ_IN_BATTLE
std::shared_ptr<GSProto::SCMessage> JoinReply() {
    testsupport::JoinSpec spec{.uuid = "u", .gameLeftTime = 60};
    for (int h : {2, 3}) spec.others.push_back({.handle = h, .x = 5.0f * static_cast<float>(h), .z = 3, .colour = h});
    return testsupport::JoinReply(spec);
}
#endif

void Raise(const std::shared_ptr<GSProto::SCMessage>& msg) {
    if (!net::PBNetworkWrapper::mRecvEvent.Empty()) net::PBNetworkWrapper::mRecvEvent.Raise(msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartClient();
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

    fuzzsupport::ForEachMessageRecord(data, size, [&](uint8_t control, const std::shared_ptr<GSProto::SCMessage>& msg) {
        if (control & 4) manager->OnClosed();
        if (control & 8) manager->OnConnectResult((control & 16) != 0);
        if (msg) {
            if (msg->has_scrslist()) {
                auto* list = msg->mutable_scrslist()->mutable_sziplist();
                for (auto& entry : *list) entry = "127.0.0.1";
            }
            Raise(msg);
        }
        Step(1 + (control & 3) * 4);
    });
    Step(2);
    (void)battle::TraceTanks().dump();
    (void)battle::TraceBullets().dump();
    testsupport::ResetClientState();
    return 0;
}

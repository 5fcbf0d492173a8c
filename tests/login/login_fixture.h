#pragma once

// The client's scenes on a fixed clock with no peer: frames are stepped by
// hand, what the client sends stays in the transport's send queue (nothing
// is connected) and is read back from there, and server messages are
// handed to the login controller directly.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/settings.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_camera.h"
#include "login/login_manager.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "proto/proto_codec.h"
#include "scenes/client_scenes.h"
#include "tests/support/server_messages.h"
#include "tests/support/state_reset.h"
#include "tests/support/temp_dir.h"

namespace logintest {

using namespace login;

class LoginFixture : public ::testing::Test {
protected:
    static constexpr double kDt = 0.02;

    void SetUp() override {
        ResetAll();
        engine::Settings::SetPath(mDir.Path() / "settings.json");
        engine::Screen::SetSize(1136, 640);
        engine::Input::InstallFrameHook();
        sNow = 0.0;
        LoginManager::SetClock([] { return sNow.load(); });
    }

    void TearDown() override {
        LoginManager::SetClock(nullptr);
        ResetAll();
    }

    static void ResetAll() { testsupport::ResetClientState(); }

    // No server address (index 2), so a join's connect starts nothing and
    // the tests play the transport's part.
    void Boot(scenes::BootSceneConfig config = {.server = std::nullopt, .urlIndex = 2}) {
        scenes::RegisterClientScenes(config);
        engine::SceneManager::LoadScene(std::string(scenes::kBootScene));
        Step(3);
    }

    // Each frame moves the controller's clock on with the frame's time, so
    // the heartbeat and the back-off see exactly the time stepped.
    static void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            sNow = sNow.load() + kDt;
            engine::Engine::Step(kDt);
        }
    }
    // Steps whole frames until `seconds` of game time passed.
    static void StepSeconds(double seconds) { Step(static_cast<int>(seconds / kDt + 0.5)); }

    static engine::Ref<LoginManager> Manager() { return LoginManager::GetInstanceWithoutCreate(); }

    // Every message queued for sending since the last call, decoded.
    static std::vector<GSProto::CSMessage> TakeSent() {
        std::vector<GSProto::CSMessage> out;
        net::CircleQueue& q = net::NetworkManager::SendQueue();
        std::vector<uint8_t> bytes(static_cast<size_t>(q.GetDataSize()));
        int n = static_cast<int>(bytes.size());
        q.PopData(bytes.data(), 0, n);
        size_t at = 0;
        while (at + 2 <= bytes.size()) {
            const size_t len = (size_t{bytes[at]} << 8) | bytes[at + 1];
            if (len < 2 || at + len > bytes.size()) break;
            GSProto::CSMessage msg;
            EXPECT_TRUE(proto::Decode(std::span<const unsigned char>(bytes.data() + at + 2, len - 2), msg));
            out.push_back(msg);
            at += len;
        }
        EXPECT_EQ(at, bytes.size()) << "a partial frame in the send queue";
        return out;
    }

    static std::vector<int> SentCommands() {
        std::vector<int> cmds;
        for (const auto& m : TakeSent()) cmds.push_back(m.icmd());
        return cmds;
    }

    static net::PBNetworkWrapper::MessagePtr JoinReply(int result, const std::string& uuid = "user-1") {
        return testsupport::JoinReply({.result = result, .handle = 7, .name = "Ann", .uuid = uuid});
    }

    static net::PBNetworkWrapper::MessagePtr Echo() {
        auto msg = std::make_shared<GSProto::SCMessage>();
        msg->set_icmd(GSProto::CMD_PING);
        return msg;
    }

    // Joined and in the battle, the first ping taken.
    void JoinBattle() {
        Boot();
        Manager()->OnJoinGameClick();
        Manager()->OnConnectResult(true);
        Step();
        Manager()->OnRecvPackage(JoinReply(0));
        Step(2);
        TakeSent();
    }

    static bool ObjectActive(std::string_view name) { return static_cast<bool>(engine::GameObject::Find(name)); }

    // The controller's clock. NOTE: the completion thread reads it too.
    static inline std::atomic<double> sNow{0.0};
    testsupport::TempDir mDir{"tb-login"};
    // Keeps the expected error lines out of the test output.
    engine::Log::Capture mQuiet;
};

}  // namespace logintest

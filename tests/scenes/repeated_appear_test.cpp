// A server that announces the same tank again and again, through the
// client's receive path into the real battle screen: each announcement
// replaces the tank, and nothing of the tanks it replaced may stay behind.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "battle/tank_actor.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/platform/device.h"
#include "engine/platform/settings.h"
#include "engine/render/screen.h"
#include "login/login_manager.h"
#include "net/pb_network_wrapper.h"
#include "proto/proto_codec.h"
#include "scenes/client_scenes.h"
#include "tests/support/server_messages.h"
#include "tests/support/state_reset.h"
#include "tests/support/temp_dir.h"
#include "world/tank_actor_manager.h"

namespace scenestest {
namespace {

constexpr double kDt = 1.0 / 60;
// 640 announcements a second, as a hostile server sent them.
constexpr int kAppearsPerFrame = 11;

// The address sanitizer holds freed memory back for a while, so its process
// grows anyway.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasured = false;
#else
constexpr bool kMemoryIsMeasured = true;
#endif

// Resident memory of this process, bytes.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

size_t ObjectCount() {
    return engine::Object::FindObjectsOfType<engine::Transform>(engine::FindInactive::Include).size();
}

class RepeatedAppearTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetClientState();
        engine::Settings::SetPath(mDir.Path() / "settings.json");
        engine::Screen::SetSize(1136, 640);
        engine::Device::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        engine::Input::InstallFrameHook();
        scenes::RegisterClientScenes({.server = std::nullopt, .urlIndex = 2});
        engine::SceneManager::LoadScene(std::string(scenes::kBootScene));
        Step(3);
        engine::Ref<login::LoginManager> manager = login::LoginManager::GetInstanceWithoutCreate();
        ASSERT_TRUE(manager);
        manager->OnJoinGameClick();
        manager->OnConnectResult(true);
        Step(1);
        testsupport::JoinSpec spec{.uuid = "u", .gameLeftTime = 600};
        spec.others.push_back({.handle = 2, .x = 5, .z = 3, .colour = 1});
        Receive(*testsupport::JoinReply(spec));
        Step(3);
        ASSERT_EQ(world::TankActorManager::GetAllTank().size(), 2u);
    }
    void TearDown() override { testsupport::ResetClientState(); }

    static void Step(int frames) {
        for (int i = 0; i < frames; ++i) engine::Engine::Step(kDt);
    }

    // As the bytes of one frame off the connection.
    static void Receive(GSProto::SCMessage msg) {
        std::string frame(2, '\0');
        std::string payload;
        proto::Encode(msg, payload);
        frame[0] = static_cast<char>((payload.size() + 2) >> 8);
        frame[1] = static_cast<char>((payload.size() + 2) & 0xFF);
        frame += payload;
        net::PBNetworkWrapper::OnNetworkRcv(reinterpret_cast<const uint8_t*>(frame.data()), 0,
                                            static_cast<int>(frame.size()));
    }

    // One second of the flood: the tank of handle 2 announced anew 640 times.
    static void FloodOneSecond() {
        GSProto::SCMessage appear = *testsupport::Msg(GSProto::CMD_PLAYER_APPEAR);
        testsupport::FillAppear(appear.mutable_scappear()->add_szplayerlist(), 2, "bot", 5, 3, 1);
        for (int f = 0; f < 60; ++f) {
            for (int k = 0; k < kAppearsPerFrame; ++k) Receive(appear);
            Step(1);
        }
    }

    testsupport::TempDir mDir{"tb-appear"};
};

TEST_F(RepeatedAppearTest, EachReplacedTankTakesAllItMadeWithIt) {
    FloodOneSecond();
    const size_t objects = ObjectCount();
    const long resident = ResidentBytes();
    for (int second = 0; second < 8; ++second) FloodOneSecond();

    EXPECT_EQ(world::TankActorManager::GetAllTank().size(), 2u);
    // Every object of the scenes is walked each frame: a count that grows
    // is the frame rate falling.
    EXPECT_EQ(ObjectCount(), objects) << "objects left behind by 5,120 replaced tanks";
    engine::Ref<battle::TankActor> remote = world::TankActorManager::GetPlayer(2).As<battle::TankActor>();
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->mEntityHandle, 2);
    if (kMemoryIsMeasured) {
        EXPECT_LT(ResidentBytes() - resident, 10l << 20) << "memory grew under the flood";
    }
}

}  // namespace
}  // namespace scenestest

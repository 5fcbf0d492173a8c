/*
 * Checks that a NetworkRunner component moves the network along from engine frames: the test waits
 * by calling Engine::Step alone, yet the connect finishes, and after a scene change the server's
 * bytes still arrive.
 */
#include "net/network_runner.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "loopback_server.h"
#include "net_fixture.h"

namespace nettest {

namespace {

class NetworkRunnerTest : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        engine::Engine::Reset();
    }
    void TearDown() override {
        engine::Engine::Reset();
        NetFixture::TearDown();
    }
};

TEST_F(NetworkRunnerTest, PumpsEveryFrameAndSurvivesSceneLoads) {
    engine::SceneManager::RegisterScene("Other", [] { engine::GameObject::Create("thing"); });
    auto go = engine::GameObject::Create("runner");
    go->AddComponent<net::NetworkRunner>();

    std::vector<uint8_t> received;
    int owner = 0;
    // The address of owner is only the key of this subscription; Remove needs the same one before
    // the captured vector goes.
    net::NetworkManager::mReceiveEvent.Add(&owner, [&](const uint8_t* d, int off, int n) {
        received.insert(received.end(), d + off, d + off + n);
    });

    nettest::LoopbackServer server;
    net::NetworkManager::Connect("127.0.0.1", server.Port());
    nettest::Peer peer = server.Accept();
    ASSERT_TRUE(peer.Valid());
    ASSERT_TRUE(nettest::PumpUntil([] { return net::NetworkManager::State() == net::enSocketState_Connected; },
                                   [] { engine::Engine::Step(0.016); }));

    engine::SceneManager::LoadScene("Other", engine::LoadSceneMode::Single);
    engine::Engine::Step(0.016);
    // The load was in Single mode, so the runner must have outlived its own scene, or no later
    // frame would pump the socket.
    ASSERT_TRUE(go);

    ASSERT_TRUE(peer.Send({1, 2, 3}));
    EXPECT_TRUE(nettest::PumpUntil([&] { return received.size() == 3; }, [] { engine::Engine::Step(0.016); }));
    net::NetworkManager::mReceiveEvent.Remove(&owner);
}

}  // namespace

}  // namespace nettest

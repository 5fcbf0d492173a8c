#include <gtest/gtest.h>

#include <thread>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "login/build_system_config.h"
#include "login/ui_tips.h"
#include "engine/ui/ui_automation.h"
#include "../net/loopback_server.h"
#include "login_fixture.h"

namespace login::testing {
namespace {

class LoginManagerTest : public LoginFixture {};

TEST_F(LoginManagerTest, StartUpChoosesTheServerAndLoadsTheLoginScene) {
    struct Case {
        int urlIndex;
        int overridePort;  // 0: no --server
        std::string host;
        int port;
    };
    const std::vector<Case> cases = {
        {0, 0, std::string(BuildSystemConfig::INTRANET_ROUTER_SERVER), BuildSystemConfig::ROUTER_PORT},
        {1, 0, std::string(BuildSystemConfig::PUBLIC_ROUTER_SERVER), BuildSystemConfig::ROUTER_PORT},
        {5, 0, "", 443},
        {0, 4000, "127.0.0.1", 4000},
    };
    for (const Case& c : cases) {
        ResetAll();
        engine::Input::InstallFrameHook();
        scenes::BootSceneConfig config;
        config.urlIndex = c.urlIndex;
        if (c.overridePort != 0) config.server = ServerChoice{.host = "127.0.0.1", .port = c.overridePort};
        Boot(config);
        ASSERT_TRUE(Manager());
        EXPECT_EQ(Manager()->mStrRouterServer, c.host);
        EXPECT_EQ(Manager()->mPort, c.port);
        EXPECT_EQ(engine::SceneManager::LoadedSceneNames(), std::vector<std::string>{"UILogin"});
        EXPECT_EQ(engine::Application::TargetFrameRate(), 60);
        EXPECT_EQ(Manager()->LoginState(), enLoginState_Begin);
    }
}

TEST_F(LoginManagerTest, GetTankPicksTheTemplateByColour) {
    Boot();
    std::vector<engine::PrefabPtr> prefabs;
    for (int i = 0; i < 3; ++i) {
        prefabs.push_back(engine::Prefab::Create("Tank" + std::to_string(i), [] { return engine::Ref<engine::GameObject>(); }));
    }
    Manager()->mTankActorPrefab = prefabs;
    EXPECT_EQ(Manager()->GetTank(0), prefabs[0]);
    EXPECT_EQ(Manager()->GetTank(1), prefabs[0]);
    EXPECT_EQ(Manager()->GetTank(-4), prefabs[0]);
    EXPECT_EQ(Manager()->GetTank(3), prefabs[2]);
    EXPECT_EQ(Manager()->GetTank(4), nullptr);
}

TEST_F(LoginManagerTest, ConnectThenJoinOnTheNextFrame) {
    Boot();
    engine::Settings::SetString("NickName", "Ann");
    Manager()->OnJoinGameClick();
    Manager()->OnJoinGameClick();  // a second tap before the connect completes
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnectingRs);
    Manager()->OnConnectResult(true);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnecedRs);
    Step();
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].icmd(), GSProto::CMD_FAST_JOINGAME);
    EXPECT_EQ(sent[0].fastjoingame().strname(), "Ann");
    EXPECT_FALSE(sent[0].fastjoingame().has_struseruuid());  // left out when empty
    EXPECT_EQ(Manager()->LoginState(), enLoginState_SendingFastJoin);

    // A reconnect while joining or in the battle sends no new join.
    Manager()->OnConnectResult(true);
    Step();
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(LoginManagerTest, StoredUserIdIsSentAndEmptySettingsKeepHeldValues) {
    Boot();
    engine::Settings::SetString("UserUUID", "user-9");
    engine::Settings::SetString("NickName", "Bo");
    Manager()->OnJoinGameClick();
    engine::Settings::SetString("NickName", "");
    engine::Settings::SetString("UserUUID", "");
    Manager()->OnJoinGameClick();
    EXPECT_EQ(Manager()->mStrNickName, "Bo");
    EXPECT_EQ(Manager()->mStrUserUUID, "user-9");
    Manager()->OnConnectResult(true);
    Step();
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fastjoingame().struseruuid(), "user-9");
}

TEST_F(LoginManagerTest, RefusedJoinChangesNothing) {
    Boot();
    Manager()->OnJoinGameClick();
    Manager()->OnConnectResult(true);
    Step();
    TakeSent();
    Manager()->OnRecvPackage(JoinReply(1));
    Step(3);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_SendingFastJoin);
    EXPECT_EQ(engine::SceneManager::LoadedSceneNames(), std::vector<std::string>{"UILogin"});
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(ObjectActive("Tips"));
}

TEST_F(LoginManagerTest, AcceptedJoinInAnyStateSwitchesToTheBattleAndStartsTheHeartbeat) {
    Boot();
    Manager()->OnJoinGameClick();  // state 1: the reply is accepted anyway
    Manager()->OnRecvPackage(JoinReply(0, "user-42"));
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Game);
    EXPECT_FALSE(ObjectActive("UILoginRoot"));
    Step();
    EXPECT_EQ(engine::SceneManager::LoadedSceneNames(), (std::vector<std::string>{"UIBattle", "SceneTemplate"}));
    EXPECT_EQ(SentCommands(), std::vector<int>{GSProto::CMD_PING});  // at once
    // The battle took the reply: the user id is kept for the next join.
    EXPECT_EQ(engine::Settings::GetString("UserUUID"), "user-42");
    EXPECT_EQ(Manager()->mStrUserUUID, "user-42");
    EXPECT_FALSE(battle::TankActorManager::mScJoinMsg);

    // One ping every 2 s while the echoes come back.
    std::vector<float> delays;
    Manager()->mOnPingEvent.Add(this, [&](float d) { delays.push_back(d); });
    std::vector<double> expected;
    for (int i = 0; i < 3; ++i) {
        Step(5);
        expected.push_back(engine::Time::RealtimeSinceStartup() - Manager()->mPingTime);
        Manager()->OnRecvPackage(Echo());
        StepSeconds(2.0 - 5 * kDt);
        EXPECT_EQ(SentCommands(), std::vector<int>{GSProto::CMD_PING}) << "tick " << i;
        EXPECT_EQ(Manager()->mBeatFrequency, 0);
    }
    ASSERT_EQ(delays.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(delays[i], expected[i], 1e-3);
        EXPECT_GE(delays[i], 5 * kDt - 1e-3);
    }
}

TEST_F(LoginManagerTest, TwoUnansweredTicksStopTheHeartbeatAndOpenReLogin) {
    JoinBattle();  // tick 1 sent the ping
    EXPECT_FALSE(ObjectActive("ReLoginPanel"));
    StepSeconds(2.0);  // tick 2
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Manager()->mBeatFrequency, 1);
    EXPECT_TRUE(Manager()->IsInvoking("PingTick"));
    StepSeconds(2.0);  // tick 3
    EXPECT_EQ(Manager()->mBeatFrequency, 0);
    EXPECT_FALSE(Manager()->IsInvoking("PingTick"));
    EXPECT_TRUE(ObjectActive("ReLoginPanel"));
    StepSeconds(4.0);
    EXPECT_TRUE(TakeSent().empty());

    // The re-login button leads back to a fresh login screen; the state
    // stays until the next join.
    std::string error;
    ASSERT_TRUE(engine::UIAutomation::Click("ReLoginButton", &error)) << error;
    Step(4);
    EXPECT_EQ(engine::SceneManager::LoadedSceneNames(), std::vector<std::string>{"UILogin"});
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Game);
}

TEST_F(LoginManagerTest, LateEchoBeforeTheSecondMissResetsTheCount) {
    JoinBattle();
    StepSeconds(2.0);  // tick 2: one missed
    EXPECT_EQ(Manager()->mBeatFrequency, 1);
    Manager()->OnRecvPackage(Echo());
    StepSeconds(2.0);  // tick 3 finds the echo and sends again
    EXPECT_EQ(Manager()->mBeatFrequency, 0);
    EXPECT_EQ(SentCommands(), std::vector<int>{GSProto::CMD_PING});
    EXPECT_TRUE(Manager()->IsInvoking("PingTick"));
}

// A flood of echoes nobody asked for: only the one answering the ping in
// flight sets the delay.
TEST_F(LoginManagerTest, OnlyTheEchoOfThePingInFlightCounts) {
    Boot();
    std::vector<float> delays;
    Manager()->mOnPingEvent.Add(this, [&](float d) { delays.push_back(d); });
    Manager()->OnRecvPackage(Echo());  // before any ping
    JoinBattle();
    Step(5);
    for (int i = 0; i < 100; ++i) Manager()->OnRecvPackage(Echo());
    ASSERT_EQ(delays.size(), 1u);
    EXPECT_GT(delays[0], 0.0f);
    const float delay = Manager()->mPingTime;
    StepSeconds(1.0);
    Manager()->OnRecvPackage(Echo());
    EXPECT_EQ(delays.size(), 1u);
    EXPECT_EQ(Manager()->mPingTime, delay);
}

// A server that takes the connection and never answers the join.
TEST_F(LoginManagerTest, AJoinWithoutReplyIsGivenUpAfterTenSeconds) {
    nettest::LoopbackServer server;
    Boot({.server = ServerChoice{"127.0.0.1", server.Port()}, .urlIndex = 2});
    Manager()->OnJoinGameClick();
    nettest::Peer peer = server.Accept();
    ASSERT_TRUE(peer.Valid());
    ASSERT_TRUE(nettest::PumpUntil([] { return Manager()->LoginState() == enLoginState_SendingFastJoin; },
                                   [] { Step(); }));
    ASSERT_GT(peer.Read(4).size(), 0u);  // the join came
    StepSeconds(LoginManager::kJoinTimeoutSeconds - 1);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_SendingFastJoin);
    EXPECT_FALSE(ObjectActive("Tips"));
    StepSeconds(1.1);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Begin);
    ASSERT_TRUE(ObjectActive("Tips"));
    EXPECT_EQ(engine::GameObject::Find("Tips")->GetComponent<UITips>()->Text(), "Please check your network connection.");
    EXPECT_TRUE(peer.SeesClose());
    // "Join" starts afresh.
    Manager()->OnJoinGameClick();
    EXPECT_TRUE(server.Accept().Valid());
    EXPECT_TRUE(nettest::PumpUntil([] { return Manager()->LoginState() == enLoginState_SendingFastJoin; },
                                   [] { Step(); }));
}

TEST_F(LoginManagerTest, MissedTicksOnTheLoginScreenOnlyStopTheTimer) {
    Boot();
    Manager()->StartPingTick(0);
    StepSeconds(4.5);
    EXPECT_FALSE(Manager()->IsInvoking("PingTick"));
    EXPECT_EQ(engine::SceneManager::LoadedSceneNames(), std::vector<std::string>{"UILogin"});
}

TEST_F(LoginManagerTest, ConnectFailureShowsTheTipOnTheMainThread) {
    Boot();
    Manager()->OnJoinGameClick();
    std::thread completion([] { Manager()->OnConnectResult(false); });
    completion.join();
    EXPECT_FALSE(ObjectActive("Tips"));  // not before the main thread runs it
    Step();
    ASSERT_TRUE(ObjectActive("Tips"));
    auto tips = engine::GameObject::Find("Tips")->GetComponent<UITips>();
    EXPECT_EQ(tips->Text(), "Please check your network connection.");
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnectingRs);

    // Closed, and join can be pressed again.
    std::string error;
    ASSERT_TRUE(engine::UIAutomation::Click("TipsCloseButton", &error)) << error;
    Step(3);
    EXPECT_FALSE(ObjectActive("Tips"));
    Manager()->OnConnectResult(true);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnecedRs);
}

TEST_F(LoginManagerTest, ConnectFailureDuringTheBattleShowsNothing) {
    JoinBattle();
    Manager()->OnConnectResult(false);
    Step();
    EXPECT_EQ(engine::SceneManager::LoadedSceneNames(), (std::vector<std::string>{"UIBattle", "SceneTemplate"}));
    EXPECT_TRUE(engine::Object::FindObjectsOfType<UITips>(engine::FindInactive::Include).empty());
}

TEST_F(LoginManagerTest, LostConnectionsReconnectWithBackOff) {
    JoinBattle();
    engine::Log::Capture log;
    Manager()->OnClosed();  // the first try goes at once
    EXPECT_TRUE(Manager()->IsReconnecting());
    EXPECT_TRUE(log.Contains("reconnecting in 0 s"));
    Step();
    EXPECT_FALSE(Manager()->IsInvoking("Reconnect"));
    Manager()->OnConnectResult(false);  // refused: the next try waits
    Step();
    EXPECT_TRUE(Manager()->IsInvoking("Reconnect"));
    StepSeconds(0.5);
    EXPECT_FALSE(Manager()->IsInvoking("Reconnect"));
    Manager()->OnConnectResult(false);
    Step();
    EXPECT_TRUE(Manager()->IsInvoking("Reconnect"));
    EXPECT_EQ(Manager()->ReconnectFailures(), 3);
    Manager()->OnConnectResult(true);
    EXPECT_FALSE(Manager()->IsReconnecting());
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Game);  // no new join
    Step();
    EXPECT_TRUE(TakeSent().empty());

    // A join the player asks for ends any reconnect in progress.
    Manager()->OnClosed();
    Manager()->OnConnectResult(false);
    Step();
    Manager()->OnJoinGameClick();
    EXPECT_FALSE(Manager()->IsReconnecting());
    EXPECT_FALSE(Manager()->IsInvoking("Reconnect"));
}

TEST_F(LoginManagerTest, ServerListPathConnectsToTheProbeWinner) {
    Boot();
    auto list = std::make_shared<GSProto::SCMessage>();
    list->set_icmd(GSProto::CMD_GET_RSLIST);
    Manager()->OnRecvPackage(list);  // no candidates
    EXPECT_EQ(Manager()->LoginState(), enLoginState_QueryedRs);
    Step();  // 4 -> 5, the probe reports at once with no address
    EXPECT_EQ(Manager()->LoginState(), enLoginState_GetedFastRs);
    Step();  // 6 -> 7 and connect
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnetingFastRs);
    Manager()->OnConnectResult(true);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnetedFastRs);
    Step();
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].icmd(), GSProto::CMD_FAST_JOINGAME);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_SendingFastJoin);
}

}  // namespace
}  // namespace login::testing

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include "../net/loopback_server.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/ui_automation.h"
#include "framework/loc_manager.h"
#include "hud/ui_battle.h"
#include "login/build_system_config.h"
#include "login/ui_tips.h"
#include "login_fixture.h"
#include "tests/support/fake_transport.h"
#include "world/i_tank_actor.h"
#include "world/tank_actor_manager.h"

namespace logintest {

using namespace login;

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
        // The shipped tables: English, French, German, Japanese.
        engine::Ref<framework::LocManager> loc = framework::LocManager::GetInstanceWithoutCreate();
        ASSERT_TRUE(loc);
        EXPECT_EQ(loc->mLanguageDic.size(), 4u);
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

// A second client on a settings file another running client owns: the same
// nickname, but not that client's user id (the server would hand one tank
// back and forth between them), and nothing saved over its file.
TEST_F(LoginManagerTest, ASettingsFileInUseElsewhereJoinsAsANewPlayer) {
    const std::filesystem::path file = mDir.Path() / "shared.json";
    const std::string original = R"({"NickName": "Ann", "UserUUID": "user-first"})";
    testsupport::WriteFile(file, original);
    const int owner = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(owner, 0);
    ASSERT_EQ(::flock(owner, LOCK_EX | LOCK_NB), 0);
    engine::Settings::SetPath(file);
    Boot();
    Manager()->OnJoinGameClick();
    EXPECT_EQ(Manager()->mStrNickName, "Ann");
    EXPECT_EQ(Manager()->mStrUserUUID, "");
    Manager()->OnConnectResult(true);
    Step();
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].fastjoingame().has_struseruuid());
    Manager()->StoreUserUUID("user-second");
    EXPECT_EQ(testsupport::ReadFile(file), original);
    ::close(owner);
}

// A refusal is the join's answer: nothing changes and nothing shows, also
// once the join's time-out would have passed, and join works again.
TEST_F(LoginManagerTest, RefusedJoinChangesNothing) {
    Boot();
    Manager()->OnJoinGameClick();
    Manager()->OnConnectResult(true);
    Step();
    TakeSent();
    Manager()->OnRecvPackage(JoinReply(1));
    StepSeconds(LoginManager::kJoinTimeoutSeconds + 2);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_SendingFastJoin);
    EXPECT_EQ(engine::SceneManager::LoadedSceneNames(), std::vector<std::string>{"UILogin"});
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(ObjectActive("Tips"));
    Manager()->OnJoinGameClick();
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnectingRs);
    Manager()->OnConnectResult(true);
    Step();
    EXPECT_EQ(SentCommands(), std::vector<int>{GSProto::CMD_FAST_JOINGAME});
    Manager()->OnRecvPackage(JoinReply(0));
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Game);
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
    EXPECT_FALSE(world::TankActorManager::mScJoinMsg);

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

    // The next match's heartbeat starts afresh: a ping at once, and an echo
    // in time keeps the re-login panel shut, its misses of the last match
    // forgotten.
    Manager()->OnJoinGameClick();
    Manager()->OnConnectResult(true);
    Step();
    TakeSent();
    Manager()->OnRecvPackage(JoinReply(0));
    Step(2);
    EXPECT_EQ(SentCommands(), std::vector<int>{GSProto::CMD_PING});
    Manager()->OnRecvPackage(Echo());
    StepSeconds(2.5);
    EXPECT_EQ(SentCommands(), std::vector<int>{GSProto::CMD_PING}) << "tick 2 found its echo";
    EXPECT_EQ(Manager()->mBeatFrequency, 0);
    EXPECT_FALSE(ObjectActive("ReLoginPanel"));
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
    Boot();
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
    // Retries in the background are not the player's joins: no tip.
    EXPECT_FALSE(ObjectActive("Tips"));
    Manager()->OnConnectResult(true);
    EXPECT_FALSE(Manager()->IsReconnecting());
    Step();
    EXPECT_TRUE(TakeSent().empty());  // no match to join again

    // The back-off reads the controller's clock: a connection lost after 1 s
    // of it goes on backing off, one that lasted over 5 s starts it again.
    StepSeconds(1.0);
    Manager()->OnClosed();
    EXPECT_TRUE(log.Contains("reconnecting in 2 s"));
    Step();
    Manager()->OnConnectResult(true);
    StepSeconds(5.1);
    Manager()->OnClosed();
    EXPECT_EQ(log.Count("reconnecting in 0 s"), 2u);
    Manager()->OnConnectResult(true);
    Step();

    // A join the player asks for ends any reconnect in progress.
    Manager()->OnClosed();
    Manager()->OnConnectResult(false);
    Step();
    Manager()->OnJoinGameClick();
    EXPECT_FALSE(Manager()->IsReconnecting());
    EXPECT_FALSE(Manager()->IsInvoking("Reconnect"));
}

// A connection lost in a match: the battle's commands are held from the
// loss on, the reconnect sends the join again with the stored id, and the
// reply rebuilds the battle, whose moves may go once it exists.
TEST_F(LoginManagerTest, ReconnectInAMatchJoinsAgainBeforeAnyMove) {
    JoinBattle();
    ASSERT_TRUE(world::TankActorManager::GetLocalPlayer());
    const engine::Ref<world::ITankActor> oldTank = world::TankActorManager::GetLocalPlayer();
    Manager()->OnClosed();
    EXPECT_TRUE(Manager()->IsHoldingBattle());
    GSProto::CSMessage move;
    move.set_icmd(GSProto::CMD_MOVE);
    move.mutable_move()->add_szmovelist()->set_timestamp(1.0f);
    EXPECT_FALSE(net::PBNetworkWrapper::SendData(move));
    GSProto::CSMessage relive;
    relive.set_icmd(GSProto::CMD_RELIVE);
    EXPECT_FALSE(net::PBNetworkWrapper::SendData(relive));

    Manager()->OnConnectResult(true);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Game);  // the main thread decides
    Step();
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].icmd(), GSProto::CMD_FAST_JOINGAME);
    EXPECT_EQ(sent[0].fastjoingame().struseruuid(), "user-1");
    EXPECT_EQ(sent[0].fastjoingame().strname(), Manager()->mStrNickName);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_SendingFastJoin);
    EXPECT_FALSE(net::PBNetworkWrapper::SendData(move));

    // Something the server sends right behind its reply belongs to the new
    // battle, not to the tank of the old one.
    Manager()->OnRecvPackage(JoinReply(0));
    EXPECT_FALSE(oldTank);
    auto finish = std::make_shared<GSProto::SCMessage>();
    finish->set_icmd(GSProto::CMD_PING + 1000);
    net::PBNetworkWrapper::mRecvEvent.Raise(finish);
    ASSERT_TRUE(world::TankActorManager::mCacheMsgList);
    EXPECT_EQ(world::TankActorManager::mCacheMsgList->size(), 1u);
    EXPECT_TRUE(Manager()->IsHoldingBattle());
    Step(2);
    EXPECT_EQ(engine::SceneManager::LoadedSceneNames(), (std::vector<std::string>{"UIBattle", "SceneTemplate"}));
    EXPECT_TRUE(world::TankActorManager::GetLocalPlayer());
    EXPECT_FALSE(Manager()->IsHoldingBattle());
    EXPECT_EQ(SentCommands(), std::vector<int>{GSProto::CMD_PING});  // the heartbeat starts again at once
    EXPECT_TRUE(net::PBNetworkWrapper::SendData(move));
}

// A repeated join that the server never answers is a lost link, not a
// refused join: the battle stays, no tip, and the next connect joins again.
TEST_F(LoginManagerTest, AnUnansweredRepeatedJoinKeepsReconnecting) {
    JoinBattle();
    Manager()->OnClosed();
    Manager()->OnConnectResult(true);
    Step();
    ASSERT_EQ(Manager()->LoginState(), enLoginState_SendingFastJoin);
    TakeSent();
    engine::Log::Capture log;
    StepSeconds(LoginManager::kJoinTimeoutSeconds + 0.5);
    EXPECT_EQ(log.Count("no join reply"), 1u);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_SendingFastJoin);
    EXPECT_FALSE(ObjectActive("Tips"));
    EXPECT_TRUE(Manager()->IsHoldingBattle());
    EXPECT_EQ(engine::SceneManager::LoadedSceneNames(), (std::vector<std::string>{"UIBattle", "SceneTemplate"}));

    Manager()->OnConnectResult(true);
    Step();
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].icmd(), GSProto::CMD_FAST_JOINGAME);
}

// The ping that the reconnect threw away is no missed echo; failed tries
// change nothing, and after a match (the login screen, state 10) nothing
// is joined again.
TEST_F(LoginManagerTest, ReconnectResetsTheOutstandingPingAndRejoinsOnlyInAMatch) {
    JoinBattle();
    ASSERT_FALSE(Manager()->mHasOnPing);  // the first ping is out
    Manager()->OnClosed();
    Manager()->OnConnectResult(false);
    Step();
    EXPECT_FALSE(Manager()->mHasOnPing);
    StepSeconds(2.0);
    EXPECT_EQ(Manager()->mBeatFrequency, 1);
    Manager()->OnConnectResult(true);
    Step();
    EXPECT_TRUE(Manager()->mHasOnPing);
    EXPECT_EQ(Manager()->mBeatFrequency, 0);
    Manager()->OnRecvPackage(JoinReply(0));
    Step(2);
    TakeSent();

    // The result is shown: the player is out of the match.
    engine::Ref<hud::UIBattle> hud = hud::UIBattle::GetInstanceWithoutCreate();
    ASSERT_TRUE(hud);
    hud->OpenResult(std::make_shared<world::RankItem>());
    Manager()->OnClosed();
    Manager()->OnConnectResult(true);
    Step();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(Manager()->IsHoldingBattle());
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Game);
}

// The server may bring every tank back right after the result (an older
// server did): the result panel still stands alone on the screen.
TEST_F(LoginManagerTest, RevivesAfterTheResultKeepTheResultPanelAlone) {
    JoinBattle();
    engine::Ref<hud::UIBattle> hud = hud::UIBattle::GetInstanceWithoutCreate();
    ASSERT_TRUE(hud && hud->mBullet && hud->mResult);
    auto death = std::make_shared<GSProto::SCMessage>();
    death->set_icmd(GSProto::CMD_DEATH);
    death->mutable_scdeath()->set_entityhandle(7);
    death->mutable_scdeath()->set_killerhandle(7);
    death->mutable_scdeath()->set_irelivetime(5);
    net::PBNetworkWrapper::mRecvEvent.Raise(death);
    StepSeconds(1.5);
    ASSERT_TRUE(hud->mReLive->IsShown());

    auto finish = std::make_shared<GSProto::SCMessage>();
    finish->set_icmd(GSProto::CMD_GAME_FINISH);
    finish->mutable_scgameresult()->mutable_result()->set_irank(1);
    net::PBNetworkWrapper::mRecvEvent.Raise(finish);
    auto relive = std::make_shared<GSProto::SCMessage>();
    relive->set_icmd(GSProto::CMD_RELIVE);
    *relive->mutable_screlive()->mutable_playerinfo() = JoinReply(0)->scfastjoingame().playerinfo();
    net::PBNetworkWrapper::mRecvEvent.Raise(relive);
    Step(3);
    EXPECT_TRUE(hud->mResult->IsShown());
    EXPECT_FALSE(hud->mBullet->GetGameObject().ActiveSelf());
    EXPECT_FALSE(hud->mReLive->IsShown());
    EXPECT_FALSE(hud->mRank->GetGameObject().ActiveSelf());
    EXPECT_FALSE(hud->mTime->GetGameObject().ActiveSelf());
}

class RouterTest : public LoginFixture {
protected:
    // A router with no address, so no connect starts by itself.
    void BootRouter() {
        Boot({.server = ServerChoice{.host = "", .port = 9, .viaRouter = true}, .urlIndex = 2});
    }
    static net::PBNetworkWrapper::MessagePtr List(std::vector<std::string> names) {
        auto msg = std::make_shared<GSProto::SCMessage>();
        msg->set_icmd(GSProto::CMD_GET_RSLIST);
        for (const auto& n : names) msg->mutable_scrslist()->add_sziplist(n);
        return msg;
    }
};

TEST_F(RouterTest, TheRouterIsAskedForServersAndTheProbeWinnerIsJoined) {
    BootRouter();
    EXPECT_TRUE(Manager()->UsesRouter());
    Manager()->OnRecvPackage(List({"10.0.0.1"}));  // not asked for
    EXPECT_EQ(Manager()->LoginState(), enLoginState_Begin);
    Manager()->OnJoinGameClick();
    Manager()->OnConnectResult(true);
    Step();
    EXPECT_EQ(SentCommands(), std::vector<int>{GSProto::CMD_GET_RSLIST});
    EXPECT_EQ(Manager()->LoginState(), enLoginState_QueryingRs);

    // The probe is NetworkManager's; here its result is handed in.
    Manager()->OnRecvPackage(List({"127.0.0.1"}));
    EXPECT_EQ(Manager()->LoginState(), enLoginState_QueryedRs);
    EXPECT_EQ(Manager()->mRsList, std::vector<std::string>{"127.0.0.1"});
    net::NetworkManager::mSelectAddressEvent.Clear();
    Manager()->OnSelectFastAddress({boost::asio::ip::make_address("127.0.0.3")});
    EXPECT_EQ(Manager()->LoginState(), enLoginState_GetedFastRs);
    Step();
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnetingFastRs);
    Manager()->OnConnectResult(true);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnetedFastRs);
    Step();
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].icmd(), GSProto::CMD_FAST_JOINGAME);
    EXPECT_EQ(Manager()->LoginState(), enLoginState_SendingFastJoin);

    // A lost connection goes back to the chosen server, not the router.
    engine::Log::Capture log;
    Manager()->OnClosed();
    EXPECT_TRUE(log.Contains("reconnecting in 0 s to 127.0.0.3:9"));
    // A list nobody asked for changes nothing.
    Manager()->OnRecvPackage(List({"10.0.0.1"}));
    EXPECT_EQ(Manager()->LoginState(), enLoginState_SendingFastJoin);
}

// A router that names no game server is one itself: its own addresses are
// joined, with no tip.
TEST_F(RouterTest, AnEmptyServerListJoinsTheRouterItself) {
    testsupport::FakeTransport::Seen& link = testsupport::FakeTransport::Install();
    Boot({.server = ServerChoice{.host = "127.0.0.5", .port = 9, .viaRouter = true}, .urlIndex = 2});
    Manager()->OnJoinGameClick();
    Manager()->OnConnectResult(true);
    Step();
    Manager()->OnRecvPackage(List({}));
    Step(2);  // the probe reports at once with no address
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnetingFastRs);
    EXPECT_EQ(link.connects, (std::vector<std::string>{"127.0.0.5:9", "127.0.0.5:9"}));
    Manager()->OnConnectResult(true);
    Step();
    EXPECT_EQ(Manager()->LoginState(), enLoginState_SendingFastJoin);
    ASSERT_EQ(link.sent.size(), 2u);  // the list request, then the join
    GSProto::CSMessage join;
    ASSERT_TRUE(proto::Decode(std::span<const unsigned char>(link.sent[1].data() + 2, link.sent[1].size() - 2), join));
    EXPECT_EQ(join.icmd(), GSProto::CMD_FAST_JOINGAME);
    EXPECT_FALSE(ObjectActive("Tips"));
}

// Listed servers of which none answers: the tip, and join stays pressable.
TEST_F(RouterTest, NoListedServerAnsweringShowsTheTipAndJoinStaysPressable) {
    Boot({.server = ServerChoice{.host = "", .port = nettest::RefusingPort(), .viaRouter = true}, .urlIndex = 2});
    Manager()->OnJoinGameClick();
    Manager()->OnConnectResult(true);
    Step();
    TakeSent();
    Manager()->OnRecvPackage(List({"127.0.0.1"}));
    ASSERT_TRUE(nettest::PumpUntil([] { return ObjectActive("Tips"); }, [] { Step(); }));
    EXPECT_EQ(engine::GameObject::Find("Tips")->GetComponent<UITips>()->Text(),
              "Please check your network connection.");
    EXPECT_NE(Manager()->LoginState(), enLoginState_ConnetingFastRs);
    Manager()->OnJoinGameClick();
    EXPECT_EQ(Manager()->LoginState(), enLoginState_ConnectingRs);
}

// No local tank can be made from the reply: the cache of messages for it
// stops at its cap, with one line, and the player is back on the login
// screen instead of in a battle that never starts.
TEST_F(LoginManagerTest, AMessageCacheWithNoTankToTakeItLeavesTheBattle) {
    Boot();
    Manager()->OnJoinGameClick();
    auto reply = JoinReply(0);
    reply->mutable_scfastjoingame()->clear_playerinfo();
    Manager()->OnRecvPackage(reply);
    Step(2);
    ASSERT_FALSE(world::TankActorManager::GetLocalPlayer());
    engine::Log::Capture log;
    auto msg = std::make_shared<GSProto::SCMessage>();
    msg->set_icmd(GSProto::CMD_REPLICATE_MOVE);
    for (size_t i = 0; i < LoginManager::kMaxCachedMessages + 100; ++i) Manager()->OnRecvPackage(msg);
    EXPECT_FALSE(world::TankActorManager::mCacheMsgList);
    EXPECT_EQ(log.Count("leaving the battle"), 1u);
    Step();
    EXPECT_EQ(engine::SceneManager::LoadedSceneNames(), std::vector<std::string>{"UILogin"});
}

}  // namespace
}  // namespace logintest

#include "login/login_manager.h"

#include <algorithm>
#include <chrono>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/platform/settings.h"
#include "framework/caption.h"
#include "framework/game_res.h"
#include "login/build_system_config.h"
#include "login/ui_login.h"
#include "net/network_manager.h"
#include "world/i_battle_hud.h"
#include "world/i_tank_actor.h"
#include "world/link_timing.h"
#include "world/tank_actor_manager.h"
#include "world/tank_templates.h"

namespace login {

namespace {

constexpr const char* kTag = "login";
constexpr const char* kPingTimer = "PingTick";

constexpr const char* kReconnectTimer = "Reconnect";
constexpr const char* kJoinTimer = "JoinTimeout";

}  // namespace

void LoginManager::OnEnable() {
    if (mStartedUp) return;
    mStartedUp = true;
    StartUp();
}

void LoginManager::StartUp() {
    engine::Object::DontDestroyOnLoad(engine::Ref<engine::GameObject>(&GetGameObject()));
    engine::Application::SetTargetFrameRate(60);
    // The battle reaches the templates and tank creation through hooks, so
    // it never depends on this controller.
    world::TankTemplates::SetProvider([this](int iColorID) { return GetTank(iColorID); });
    world::PlayerCreationHook::SetCreateHook([](const world::PlayerCreationHook::CreatePlayers& createPlayers) {
        if (engine::Ref<LoginManager> lm = GetInstanceWithoutCreate()) {
            lm->CreateScene();
            lm->CreateLocalPlayer(createPlayers);
        }
    });
    framework::GameRes::Init();
    // The settings file belongs to another running client: its user id is
    // that client's tank, so this one joins as a player of its own (the
    // copy in memory is never saved).
    if (engine::Settings::InMemoryOnly()) engine::Settings::DeleteKey("UserUUID");

    if (mServerOverride) {
        mStrRouterServer = mServerOverride->host;
        mPort = mServerOverride->port;
        mUseRouter = mServerOverride->viaRouter;
    } else {
        int urlIndex = -1;
        if (mLoginSetting) {
            urlIndex = mLoginSetting->mUrlIndex;
        } else {
            engine::Log::Error(kTag, "no server setting in the scene: no server chosen");
        }
        const ServerChoice choice = ChooseBuildServer(urlIndex);
        if (BuildSystemConfig::ENABLE_SERVER_CONFIG || urlIndex == 0 || urlIndex == 1) {
            mStrRouterServer = choice.host;
            mPort = choice.port;
        }
    }
    engine::Log::Info(kTag, "{} {}:{}", mUseRouter ? "router" : "game server",
                      mStrRouterServer.empty() ? "(none)" : mStrRouterServer, mPort);

    net::PBNetworkWrapper::Init();
    net::PBNetworkWrapper::SetSendGate([this](int iCmd) { return MaySend(iCmd); });
    net::PBNetworkWrapper::mConnectEvent.Add(this, &LoginManager::OnConnectResult);
    net::PBNetworkWrapper::mCloseEvent.Add(this, &LoginManager::OnClosed);
    net::PBNetworkWrapper::mRecvEvent.Add(this, &LoginManager::OnRecvPackage);

    engine::SceneManager::LoadScene("UILogin");
}

void LoginManager::OnJoinGameClick() {
    if (std::string nick = engine::Settings::GetString("NickName"); !nick.empty()) mStrNickName = std::move(nick);
    if (std::string uuid = engine::Settings::GetString("UserUUID"); !uuid.empty()) mStrUserUUID = std::move(uuid);
    mRsList.clear();
    // A join the player asks for supersedes any reconnect in progress.
    mReconnecting = false;
    CancelInvoke(kReconnectTimer);
    CancelInvoke(kJoinTimer);
    mBackoff.Reset();
    mHoldBattle = false;
    mJoinedViaRouter = false;
    mLoginState = enLoginState_ConnectingRs;
    net::PBNetworkWrapper::Connect(mStrRouterServer, mPort);
}

bool LoginManager::MaySend(int iCmd) const {
    switch (iCmd) {
        case GSProto::CMD_FAST_JOINGAME:
        case GSProto::CMD_PING:
        case GSProto::CMD_GET_RSLIST:
            return true;
        default:
            return !mHoldBattle.load();
    }
}

bool LoginManager::InMatch() {
    const world::IBattleHud* hud = world::BattleHud::Current();
    return hud && !hud->MatchOver();
}

void LoginManager::ConnectCurrent() {
    if (mJoinedViaRouter) {
        net::PBNetworkWrapper::Connect(FastRouterServer(), mPort);
    } else {
        net::PBNetworkWrapper::Connect(mStrRouterServer, mPort);
    }
}

std::string LoginManager::CurrentServerText() const {
    if (!mJoinedViaRouter) return fmt::format("{}:{}", mStrRouterServer, mPort);
    std::string text;
    for (const net::IPAddress& a : FastRouterServer()) text += (text.empty() ? "" : ",") + a.to_string();
    return fmt::format("{}:{}", text, mPort);
}

void LoginManager::OpenConnectTip() {
    // The screen is the main thread's: hand the tip over.
    engine::MainThread::Post([] {
        if (engine::Ref<UILogin> screen = UILogin::GetInstanceWithoutCreate()) {
            screen->OpenTips(framework::Caption(VkGame::KEY_TIPS_NETWORK));
        }
    });
}

void LoginManager::OnConnectResult(bool bSuccess) {
    if (bSuccess) {
        mBackoff.OnConnected(Now());
        if (mReconnecting.exchange(false)) {
            engine::MainThread::Post([] {
                if (engine::Ref<LoginManager> self = GetInstanceWithoutCreate()) self->OnReconnected();
            });
            return;
        }
        int32_t expected = enLoginState_ConnectingRs;
        if (!mLoginState.compare_exchange_strong(expected, enLoginState_ConnecedRs)) {
            expected = enLoginState_ConnetingFastRs;
            mLoginState.compare_exchange_strong(expected, enLoginState_ConnetedFastRs);
        }
        return;
    }
    // The tip answers a join the player asked for; background retries of a
    // lost connection show nothing (the heartbeat tells the player).
    if (!mReconnecting) OpenConnectTip();
    if (mReconnecting) {
        const double delay = mBackoff.NextDelay(Now());
        engine::MainThread::Post([delay] {
            if (engine::Ref<LoginManager> self = GetInstanceWithoutCreate()) self->ScheduleReconnect(delay);
        });
    }
}

void LoginManager::OnClosed() {
    // Set before the reconnect starts: what the battle queues from now on
    // would otherwise go out on the new connection ahead of the join.
    if (!mHoldBattle.exchange(true)) engine::Log::Info(kTag, "holding moves until the match is joined again");
    mReconnecting = true;
    const double delay = mBackoff.NextDelay(Now());
    engine::Log::Info(kTag, "connection lost; reconnecting in {} s to {}", delay, CurrentServerText());
    if (delay <= 0) {
        ConnectCurrent();
        return;
    }
    engine::MainThread::Post([delay] {
        if (engine::Ref<LoginManager> self = GetInstanceWithoutCreate()) self->ScheduleReconnect(delay);
    });
}

void LoginManager::ScheduleReconnect(double delay) {
    Invoke(kReconnectTimer, static_cast<float>(delay), [this] { Reconnect(); });
}

void LoginManager::Reconnect() {
    if (!mReconnecting) return;
    ConnectCurrent();
}

void LoginManager::OnReconnected() {
    // The ping in flight (or queued) went with the old connection: it is
    // not a missed echo.
    mHasOnPing = true;
    mBeatFrequency = 0;
    const int32_t state = mLoginState.load();
    if ((state == enLoginState_Game || state == enLoginState_SendingFastJoin) && InMatch()) {
        engine::Log::Info(kTag, "reconnected: joining the match again");
        SendJoinGame();
        return;
    }
    if (state == enLoginState_QueryingRs) {
        SendQueryRsList();
        return;
    }
    mHoldBattle = false;
}

void LoginManager::OnRecvPackage(const MessagePtr& msg) {
    if (!msg) return;
    const int cmd = msg->icmd();
    if (cmd == GSProto::CMD_FAST_JOINGAME && msg->has_scfastjoingame() && msg->scfastjoingame().iresult() == 0) {
        CancelInvoke(kJoinTimer);
        mLoginState = enLoginState_Game;
        if (engine::Ref<engine::GameObject> root = engine::GameObject::Find("UILoginRoot")) {
            engine::Object::Destroy(root);
        }
        // A repeated join replaces the battle that is up. Its local tank goes
        // at once, so it neither takes the new cache nor sends old moves.
        if (engine::Ref<world::ITankActor> old = world::TankActorManager::GetLocalPlayer()) {
            engine::Object::Destroy(engine::Ref<engine::GameObject>(&old->GetGameObject()));
        }
        world::TankActorManager::Clear();
        engine::SceneManager::LoadScene("UIBattle");
        engine::SceneManager::LoadScene("SceneTemplate", engine::LoadSceneMode::Additive);
        world::TankActorManager::mScJoinMsg = msg;
        world::TankActorManager::mCacheMsgList = std::make_shared<world::MessageList>();
        StartPingTick(0);
        return;
    }
    if (cmd == GSProto::CMD_PING) {
        // Only the echo of the ping in flight measures the delay; any other
        // is a peer's noise and must not cost the frame anything.
        if (mHasOnPing) return;
        mHasOnPing = true;
        // Stamped when the echo's bytes arrived, not when this frame got to them.
        const double arrived = Now() - net::PBNetworkWrapper::ReceiveLateness();
        mPingTime = static_cast<float>(std::max(0.0, arrived - mPingSentAt));
        world::LinkTiming::SetRoundTrip(mPingTime);
        engine::Log::Debug(kTag, "ping echo after {:.3f} s at {:.3f}", mPingTime, engine::Time::RealtimeSinceStartup());
        if (!mOnPingEvent.Empty()) mOnPingEvent.Raise(mPingTime);
        return;
    }
    if (cmd == GSProto::CMD_GET_RSLIST) {
        // Only an answer to our own request: an unasked list must not send
        // the client off to other servers.
        if (mLoginState.load() != enLoginState_QueryingRs) {
            engine::Log::Warning(kTag, "server list that was not asked for: ignored");
            return;
        }
        mLoginState = enLoginState_QueryedRs;
        mRsList.assign(msg->scrslist().sziplist().begin(), msg->scrslist().sziplist().end());
        return;
    }
    if (cmd == GSProto::CMD_FAST_JOINGAME && !InMatch()) {
        // A refusal is an answer: the join is over, and the time-out must
        // not turn it into a network tip and a closed connection later.
        // (In a match the repeated join's time-out still reconnects.)
        CancelInvoke(kJoinTimer);
        engine::Log::Info(kTag, "join refused (result {})",
                          msg->has_scfastjoingame() ? msg->scfastjoingame().iresult() : -1);
    }
    if (const auto& cache = world::TankActorManager::mCacheMsgList) {
        if (cache->size() >= kMaxCachedMessages) {
            engine::Log::Error(kTag, "no local tank after {} messages: leaving the battle", cache->size());
            LeaveBattle();
            return;
        }
        cache->push_back(msg);
    }
}

void LoginManager::LeaveBattle() {
    // What the re-login panel and the result panel do: the connection and
    // the heartbeat stay.
    world::TankActorManager::Clear();
    engine::SceneManager::LoadScene("UILogin");
}

void LoginManager::SendJoinGame() {
    GSProto::CSMessage msg;
    msg.set_icmd(GSProto::CMD_FAST_JOINGAME);
    GSProto::CMD_FAST_JOINGAME_CS* join = msg.mutable_fastjoingame();
    join->set_strname(mStrNickName);
    join->set_struseruuid(mStrUserUUID);
    net::PBNetworkWrapper::SendData(msg);
    mLoginState = enLoginState_SendingFastJoin;
    CancelInvoke(kJoinTimer);
    Invoke(kJoinTimer, kJoinTimeoutSeconds, [this] { OnJoinTimeout(); });
    engine::Log::Info(kTag, "join as {} ({})", mStrNickName, mStrUserUUID.empty() ? "new player" : "stored user id");
}

void LoginManager::OnJoinTimeout() {
    if (mLoginState.load() != enLoginState_SendingFastJoin) return;
    if (InMatch()) {
        // A repeated join in a match that got no answer: the link is as good
        // as lost, so the player keeps the battle and the reconnect goes on
        // (the heartbeat opens the re-login panel if it never comes back).
        engine::Log::Warning(kTag, "no join reply in {} s; reconnecting", kJoinTimeoutSeconds);
        net::PBNetworkWrapper::Close();
        OnClosed();
        return;
    }
    int32_t expected = enLoginState_SendingFastJoin;
    if (!mLoginState.compare_exchange_strong(expected, enLoginState_Begin)) return;
    engine::Log::Warning(kTag, "no join reply in {} s; giving up", kJoinTimeoutSeconds);
    // The server took the connection and never answered: a later join must
    // not find it.
    net::PBNetworkWrapper::Close();
    if (engine::Ref<UILogin> screen = UILogin::GetInstanceWithoutCreate()) {
        screen->OpenTips(framework::Caption(VkGame::KEY_TIPS_NETWORK));
    }
}

void LoginManager::CreateLocalPlayer(const world::PlayerCreationHook::CreatePlayers& createPlayers) {
    // The rebuilt battle exists: its moves may go.
    mHoldBattle = false;
    // The issued id is kept even when no tank can be made from the reply:
    // the server knows this player by it from now on.
    const world::MessagePtr& join = world::TankActorManager::mScJoinMsg;
    if (join && join->has_scfastjoingame() && join->scfastjoingame().has_playerinfo()) {
        StoreUserUUID(join->scfastjoingame().playerinfo().struseruuid());
    }
    createPlayers();
}

void LoginManager::StoreUserUUID(const std::string& uuid) {
    mStrUserUUID = uuid;
    engine::Settings::SetString("UserUUID", uuid);
}

void LoginManager::SendQueryRsList() {
    GSProto::CSMessage msg;
    msg.set_icmd(GSProto::CMD_GET_RSLIST);
    net::PBNetworkWrapper::SendData(msg);
    mLoginState = enLoginState_QueryingRs;
    engine::Log::Info(kTag, "asking for the game servers");
}

void LoginManager::OnSelectFastAddress(const std::vector<net::IPAddress>& address) {
    net::NetworkManager::mSelectAddressEvent.Remove(this, &LoginManager::OnSelectFastAddress);
    std::vector<net::IPAddress> chosen = address;
    if (chosen.empty() && mProbingEmptyList.load()) {
        // A router that names no game server is one itself: its own
        // addresses are joined. (This report comes at once, on the main
        // thread, from the probe's start.)
        engine::Log::Info(kTag, "the router named no game server; joining the router");
        if (!net::NetworkManager::Resolve(mStrRouterServer, chosen)) chosen.clear();
    }
    if (chosen.empty()) {
        // Nothing answered (or the router's name no longer resolves). The
        // player learns it as for any failed join and may press join again.
        engine::Log::Warning(kTag, "no game server answered");
        OpenConnectTip();
        return;
    }
    {
        std::lock_guard lock(mFastMutex);
        mFastRouterServer = std::move(chosen);
    }
    mLoginState = enLoginState_GetedFastRs;
}

std::vector<net::IPAddress> LoginManager::FastRouterServer() const {
    std::lock_guard lock(mFastMutex);
    return mFastRouterServer;
}

void LoginManager::Update() {
    switch (mLoginState.load()) {
        case enLoginState_ConnecedRs:
            if (mUseRouter) {
                SendQueryRsList();
            } else {
                SendJoinGame();
            }
            break;
        case enLoginState_ConnetedFastRs:
            SendJoinGame();
            break;
        case enLoginState_QueryedRs:
            mLoginState = enLoginState_SelectingFastRs;
            mProbingEmptyList = mRsList.empty();
            net::NetworkManager::mSelectAddressEvent.Add(this, &LoginManager::OnSelectFastAddress);
            net::NetworkManager::SelectFastAddress(mRsList, mPort);
            break;
        case enLoginState_GetedFastRs:
            mLoginState = enLoginState_ConnetingFastRs;
            mJoinedViaRouter = true;
            ConnectCurrent();
            break;
        default:
            break;
    }
    net::PBNetworkWrapper::RunNetwork();
}

engine::PrefabPtr LoginManager::GetTank(int iColorID) const {
    const size_t index = static_cast<size_t>(std::max(iColorID, 1) - 1);
    if (index >= mTankActorPrefab.size()) {
        engine::Log::Warning(kTag, "no tank template for colour {}", iColorID);
        return nullptr;
    }
    return mTankActorPrefab[index];
}

void LoginManager::StartPingTick(int startTime) {
    CancelInvoke(kPingTimer);
    mHasOnPing = true;
    InvokeRepeating(kPingTimer, static_cast<float>(startTime), kPingInterval, [this] { PingTick(); });
}

void LoginManager::StopPingTick() { CancelInvoke(kPingTimer); }

void LoginManager::PingTick() {
    if (mHasOnPing) {
        mBeatFrequency = 0;
        GSProto::CSMessage msg;
        msg.set_icmd(GSProto::CMD_PING);
        net::PBNetworkWrapper::SendData(msg);
        // Out now, not at the end of the frame, and stamped as it leaves.
        net::PBNetworkWrapper::Flush();
        mPingSentAt = Now();
        mPingTime = static_cast<float>(mPingSentAt);
        mHasOnPing = false;
        engine::Log::Debug(kTag, "ping sent at {:.3f}", engine::Time::RealtimeSinceStartup());
        return;
    }
    ++mBeatFrequency;
    engine::Log::Info(kTag, "no heartbeat echo: {} missed", mBeatFrequency);
    if (mBeatFrequency >= 2) {
        CancelInvoke(kPingTimer);
        mBeatFrequency = 0;
        if (!mOpenReLoginEvent.Empty()) mOpenReLoginEvent.Raise();
    }
}

void LoginManager::OnDestroy() {
    if (mStartedUp) net::PBNetworkWrapper::SetSendGate(nullptr);
    net::PBNetworkWrapper::mConnectEvent.Remove(this, &LoginManager::OnConnectResult);
    net::PBNetworkWrapper::mCloseEvent.Remove(this, &LoginManager::OnClosed);
    net::PBNetworkWrapper::mRecvEvent.Remove(this, &LoginManager::OnRecvPackage);
    net::NetworkManager::mSelectAddressEvent.Remove(this, &LoginManager::OnSelectFastAddress);
    if (mStartedUp) {
        world::TankTemplates::ClearProvider();
        world::PlayerCreationHook::ClearCreateHook();
    }
    mLoginSetting.Reset();
    mTankActorPrefab.clear();
    net::PBNetworkWrapper::Close();
}

double LoginManager::Now() {
    if (const Clock clock = sClock.load()) return clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace login

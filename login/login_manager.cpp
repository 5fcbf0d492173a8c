#include "login/login_manager.h"

#include <algorithm>
#include <chrono>

#include "battle/player_creation.h"
#include "battle/tank_actor.h"
#include "battle/tank_actor_manager.h"
#include "battle/tank_templates.h"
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
    battle::TankTemplates::SetProvider([this](int iColorID) { return GetTank(iColorID); });
    battle::PlayerCreateHelper::SetCreateHook([] {
        if (engine::Ref<LoginManager> lm = GetInstanceWithoutCreate()) {
            lm->CreateScene();
            lm->CreateLocalPlayer();
        }
    });
    framework::GameRes::Init();

    if (mServerOverride) {
        mStrRouterServer = mServerOverride->host;
        mPort = mServerOverride->port;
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
    engine::Log::Info(kTag, "game server {}:{}", mStrRouterServer.empty() ? "(none)" : mStrRouterServer, mPort);

    net::PBNetworkWrapper::Init();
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
    mLoginState = enLoginState_ConnectingRs;
    net::PBNetworkWrapper::Connect(mStrRouterServer, mPort);
}

void LoginManager::OnConnectResult(bool bSuccess) {
    if (bSuccess) {
        mBackoff.OnConnected(SteadyNow());
        mReconnecting = false;
        int32_t expected = enLoginState_ConnectingRs;
        if (!mLoginState.compare_exchange_strong(expected, enLoginState_ConnecedRs)) {
            expected = enLoginState_ConnetingFastRs;
            mLoginState.compare_exchange_strong(expected, enLoginState_ConnetedFastRs);
        }
        return;
    }
    // The screen is the main thread's: hand the tip over.
    engine::MainThread::Post([] {
        if (engine::Ref<UILogin> screen = UILogin::GetInstanceWithoutCreate()) {
            screen->OpenTips(framework::Caption(VkGame::KEY_TIPS_NETWORK));
        }
    });
    if (mReconnecting) {
        const double delay = mBackoff.NextDelay(SteadyNow());
        engine::MainThread::Post([delay] {
            if (engine::Ref<LoginManager> self = GetInstanceWithoutCreate()) self->ScheduleReconnect(delay);
        });
    }
}

void LoginManager::OnClosed() {
    mReconnecting = true;
    const double delay = mBackoff.NextDelay(SteadyNow());
    engine::Log::Info(kTag, "connection lost; reconnecting in {} s", delay);
    if (delay <= 0) {
        net::PBNetworkWrapper::Connect(mStrRouterServer, mPort);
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
    net::PBNetworkWrapper::Connect(mStrRouterServer, mPort);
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
        engine::SceneManager::LoadScene("UIBattle");
        engine::SceneManager::LoadScene("SceneTemplate", engine::LoadSceneMode::Additive);
        battle::TankActorManager::mScJoinMsg = msg;
        battle::TankActorManager::mCacheMsgList = std::make_shared<battle::MessageList>();
        StartPingTick(0);
        return;
    }
    if (cmd == GSProto::CMD_PING) {
        // Only the echo of the ping in flight measures the delay; any other
        // is a peer's noise and must not cost the frame anything.
        if (mHasOnPing) return;
        mHasOnPing = true;
        mPingTime = static_cast<float>(engine::Time::RealtimeSinceStartup()) - mPingTime;
        engine::Log::Debug(kTag, "ping echo after {:.3f} s", mPingTime);
        if (!mOnPingEvent.Empty()) mOnPingEvent.Raise(mPingTime);
        return;
    }
    if (cmd == GSProto::CMD_GET_RSLIST) {
        mLoginState = enLoginState_QueryedRs;
        mRsList.assign(msg->scrslist().sziplist().begin(), msg->scrslist().sziplist().end());
        return;
    }
    if (battle::TankActorManager::mCacheMsgList) battle::TankActorManager::mCacheMsgList->push_back(msg);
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
    int32_t expected = enLoginState_SendingFastJoin;
    if (!mLoginState.compare_exchange_strong(expected, enLoginState_Begin)) return;
    engine::Log::Warning(kTag, "no join reply in {} s; giving up", kJoinTimeoutSeconds);
    // The server took the connection and never answered: a later join must
    // not find it.
    net::NetworkManager::Close();
    if (engine::Ref<UILogin> screen = UILogin::GetInstanceWithoutCreate()) {
        screen->OpenTips(framework::Caption(VkGame::KEY_TIPS_NETWORK));
    }
}

void LoginManager::CreateLocalPlayer() {
    // The issued id is kept even when no tank can be made from the reply:
    // the server knows this player by it from now on.
    const battle::MessagePtr& join = battle::TankActorManager::mScJoinMsg;
    if (join && join->has_scfastjoingame() && join->scfastjoingame().has_playerinfo()) {
        StoreUserUUID(join->scfastjoingame().playerinfo().struseruuid());
    }
    battle::CreatePlayersFromJoinReply();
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
}

void LoginManager::OnSelectFastAddress(const std::vector<net::IPAddress>& address) {
    std::vector<net::IPAddress> chosen = address;
    if (chosen.empty()) net::NetworkManager::Resolve(mStrRouterServer, chosen);
    {
        std::lock_guard lock(mFastMutex);
        mFastRouterServer = std::move(chosen);
    }
    mLoginState = enLoginState_GetedFastRs;
    net::NetworkManager::mSelectAddressEvent.Remove(this, &LoginManager::OnSelectFastAddress);
}

std::vector<net::IPAddress> LoginManager::FastRouterServer() const {
    std::lock_guard lock(mFastMutex);
    return mFastRouterServer;
}

void LoginManager::Update() {
    switch (mLoginState.load()) {
        case enLoginState_ConnecedRs:
        case enLoginState_ConnetedFastRs:
            SendJoinGame();
            break;
        case enLoginState_QueryedRs:
            mLoginState = enLoginState_SelectingFastRs;
            net::NetworkManager::mSelectAddressEvent.Add(this, &LoginManager::OnSelectFastAddress);
            net::NetworkManager::SelectFastAddress(mRsList, mPort);
            break;
        case enLoginState_GetedFastRs:
            mLoginState = enLoginState_ConnetingFastRs;
            net::PBNetworkWrapper::Connect(FastRouterServer(), mPort);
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
        mPingTime = static_cast<float>(engine::Time::RealtimeSinceStartup());
        mHasOnPing = false;
        engine::Log::Debug(kTag, "ping sent at {:.3f}", mPingTime);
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
    net::PBNetworkWrapper::mConnectEvent.Remove(this, &LoginManager::OnConnectResult);
    net::PBNetworkWrapper::mCloseEvent.Remove(this, &LoginManager::OnClosed);
    net::PBNetworkWrapper::mRecvEvent.Remove(this, &LoginManager::OnRecvPackage);
    net::NetworkManager::mSelectAddressEvent.Remove(this, &LoginManager::OnSelectFastAddress);
    if (mStartedUp) {
        battle::TankTemplates::ClearProvider();
        battle::PlayerCreateHelper::ClearCreateHook();
    }
    mLoginSetting.Reset();
    mTankActorPrefab.clear();
    net::PBNetworkWrapper::Close();
}

double LoginManager::SteadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace login

#pragma once

// The one long-lived controller of the client: start-up and server choice,
// the login/join state machine polled each frame, the hand-over of the join
// reply to the battle, the heartbeat, and the per-frame network pump.
//
// A lost connection is reconnected in the background, to the game server
// the player was on. When it is back while the player is in a match, the
// join is sent again with the stored user id, and the battle's own commands
// (moves, revive requests) are held back from the moment the connection was
// lost until the rebuilt battle exists, so the server never sees a move of
// a connection it does not know yet.
//
// NOTE: OnConnectResult, OnClosed and OnSelectFastAddress run on the socket
// completion thread. They touch only the atomic state, the locked address
// list and the back-off; anything for the screen or a timer is posted to
// the main thread, which looks the controller up again there, so a post
// never outlives the controller it was meant for.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/prefab.h"
#include "engine/core/ref.h"
#include "framework/vk_mono_signleton.h"
#include "login/login_state.h"
#include "login/reconnect_backoff.h"
#include "login/server_choice.h"
#include "login/ui_login_setting.h"
#include "net/pb_network_wrapper.h"
#include "world/player_creation_hook.h"

namespace login {

class LoginManager : public framework::VkMonoSignleton<LoginManager> {
public:
    static constexpr std::string_view kSingletonName = "LoginManager";
    static constexpr float kPingInterval = 2.0f;
    // Messages kept for a local tank that never comes (no usable join
    // reply, no template): past this the battle is left.
    static constexpr size_t kMaxCachedMessages = 4096;
    // A join that has no reply by then is given up: the connect tip shows
    // and the next press of "Join" starts afresh.
    static constexpr float kJoinTimeoutSeconds = 10.0f;

    using MessagePtr = net::PBNetworkWrapper::MessagePtr;

    engine::Ref<UILoginSetting> mLoginSetting;
    std::vector<engine::PrefabPtr> mTankActorPrefab;
    std::string mStrRouterServer;
    int32_t mPort = 443;
    std::string mStrUserUUID;
    std::string mStrNickName;
    bool mHasOnPing = true;
    int32_t mBeatFrequency = 0;
    float mPingTime = 0;
    // Seconds on the clock that the heartbeat's delay and the reconnect
    // back-off are measured on: the steady clock, unless a test sets its own
    // (nullptr restores it). The frame clock would add a frame or two to the
    // delay. NOTE: read on the completion thread too.
    using Clock = double (*)();
    static void SetClock(Clock clock) { sClock.store(clock); }
    static double Now();
    std::vector<std::string> mRsList;
    std::atomic<int32_t> mLoginState{enLoginState_Begin};
    engine::Event<float> mOnPingEvent;

    // Raised where the battle HUD's OpenReLogin is due (two unanswered
    // heartbeat ticks). The HUD subscribes while it exists, so no subscriber
    // means no HUD and nothing to open; login never depends on the HUD.
    engine::Event<> mOpenReLoginEvent;

    // Set by the app (its --server or --router option) before start-up;
    // wins over the compiled-in choice.
    std::optional<ServerChoice> mServerOverride;

    void OnJoinGameClick();
    void OnConnectResult(bool bSuccess);
    void OnClosed();
    void OnRecvPackage(const MessagePtr& msg);
    void SendJoinGame();
    void SendQueryRsList();
    void OnSelectFastAddress(const std::vector<net::IPAddress>& address);
    void CreateScene() {}
    // Makes the local tank, the other tanks and the live bullets from the
    // join reply kept in the registry (through `createPlayers`, the
    // battle's own), and keeps the issued user id. The battle scene's
    // creator calls it once the battle scenes have loaded.
    void CreateLocalPlayer(const world::PlayerCreationHook::CreatePlayers& createPlayers);
    // The template for a colour: ids 0 and 1 (and below) the first, c >= 2
    // the one at index c - 1; null when the list has none for it.
    engine::PrefabPtr GetTank(int iColorID) const;

    // Keeps the user id the server issued, here and in the settings store,
    // so the next join sends it (done when the local player is created).
    void StoreUserUUID(const std::string& uuid);

    void StartPingTick(int startTime);
    void StopPingTick();
    void PingTick();

    enLoginState LoginState() const { return static_cast<enLoginState>(mLoginState.load()); }
    std::vector<net::IPAddress> FastRouterServer() const;
    // True between a lost connection and the reconnect that succeeds.
    bool IsReconnecting() const { return mReconnecting.load(); }
    int ReconnectFailures() const { return mBackoff.Failures(); }
    // Whether moves and revive requests are held back (a lost connection
    // whose match is not rebuilt yet).
    bool IsHoldingBattle() const { return mHoldBattle.load(); }
    // Whether the start-up server is a router (asked for the server list).
    bool UsesRouter() const { return mUseRouter; }
    // The battle scene is up and its result is not shown.
    static bool InMatch();

protected:
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    double mPingSentAt = 0.0;  // on the controller's clock (Now)

    void StartUp();
    void OnJoinTimeout();
    void ScheduleReconnect(double delay);
    void Reconnect();
    // Connects to the server of the current join: the router's pick when
    // the join went through the router, else the start-up server.
    void ConnectCurrent();
    std::string CurrentServerText() const;
    // Main thread, after a reconnect's connect succeeded.
    void OnReconnected();
    bool MaySend(int iCmd) const;
    void OpenConnectTip();
    void LeaveBattle();
    static inline std::atomic<Clock> sClock{nullptr};

    bool mStartedUp = false;
    bool mUseRouter = false;
    std::atomic<bool> mJoinedViaRouter{false};
    // The probe running was given an empty server list.
    std::atomic<bool> mProbingEmptyList{false};
    std::atomic<bool> mHoldBattle{false};
    mutable std::mutex mFastMutex;
    std::vector<net::IPAddress> mFastRouterServer;
    std::atomic<bool> mReconnecting{false};
    ReconnectBackoff mBackoff;
};

}  // namespace login

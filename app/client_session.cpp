/*
 * Carries one client run from its options to its exit code, leaving the pacing of frames to the
 * caller. Start sets up logging, script, trace, view, sound and network choices and loads the boot
 * scene; it must succeed before Frame is called, since Frame uses the script driver that Start
 * creates last. The caller then alternates Done and Frame, and calls Finish once to save a pending
 * screenshot, log a summary and take everything down in order. Small helpers kept in Parts watch
 * the ping, the screenshots and the match result from frame to frame.
 */
#include "app/client_session.h"

#include <memory>

#include "app/client_run.h"

#include "app/input_script.h"
#include "app/script_driver.h"
#include "app/ui_trace.h"
#include "battle/battle_trace.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/fx/audio_source.h"
#include "engine/input/input.h"
#include "engine/platform/device.h"
#include "engine/platform/settings.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_camera.h"
#include "frontend/frontend.h"
#include "frontend/screenshot_path.h"
#include "frontend/sound_player.h"
#include "hud/hud_trace.h"
#include "hud/ui_battle.h"
#include "hud/ui_result.h"
#include "login/login_manager.h"
#include "login/ui_tips.h"
#include "movement/movement_trace.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "net/websocket_client.h"
#include "net/websocket_manager.h"
#include "scenes/battle_templates.h"
#include "scenes/client_scenes.h"
#include "scenes/evaluate_form.h"
#include "scenes/ui_battle_scene.h"

namespace app {

namespace {

constexpr const char* kTag = "app";

// Keeps the last echo delay for the trace; follows the login controller
// should it ever be replaced.
class PingWatch {
public:
    // The event handler captures `this`, so it must be removed before the watch goes away, or a
    // later ping would call into a destroyed object.
    ~PingWatch() { Detach(); }
    // Called after every step, and cheap while the manager is unchanged. When it is replaced or
    // gone, the handler moves to the new one or is dropped; the last delay is kept either way.
    void Follow() {
        engine::Ref<login::LoginManager> lm = login::LoginManager::GetInstanceWithoutCreate();
        if (lm == mManager) return;
        Detach();
        mManager = lm;
        if (mManager) {
            // `this` is also the key by which Detach removes the handler. The event gives seconds
            // and the trace wants milliseconds: 0.045 is stored as 45.
            mManager->mOnPingEvent.Add(this, [this](float seconds) {
                mHasPing = true;
                mLastMs = seconds * 1000.0;
            });
        }
    }
    // Until this is true, LastMs returns a 0 that was never measured.
    bool HasPing() const { return mHasPing; }
    double LastMs() const { return mLastMs; }

private:
    // The handler is removed while the reference still leads to the manager; resetting first would
    // lose the way to the event. With no manager it does nothing harmful.
    void Detach() {
        if (mManager) mManager->mOnPingEvent.Remove(this);
        mManager.Reset();
    }
    engine::Ref<login::LoginManager> mManager;
    bool mHasPing = false;
    double mLastMs = 0;
};

// The screenshots a run takes: one at a given time or at the end, and a
// numbered series. A shot that cannot be written is logged and makes the
// run's exit code non-zero.
class Screenshots {
public:
    explicit Screenshots(const ClientOptions& options) : mOptions(options) {}

    // Also decides whether a headless run needs a Frontend at all.
    bool Wanted() const { return !mOptions.screenshotFile.empty() || mOptions.screenshotEvery.has_value(); }
    bool Failed() const { return mFailed; }

    // Expects the time after the frame's step. The single shot and the series are independent, so
    // one frame may produce both.
    void AfterFrame(frontend::Frontend& view, double now) {
        if (!mOptions.screenshotFile.empty() && !mTaken && mOptions.screenshotAt && now >= *mOptions.screenshotAt) {
            Take(view, mOptions.screenshotFile);
            mTaken = true;
        }
        // The next time starts at 0, so the first frame already takes a shot. With an interval of
        // 0.5, a shot due at 0.5 but taken at 1.3 moves the next one through 1.0 to 1.5.
        if (mOptions.screenshotEvery && now >= mNextInSeries) {
            // Numbers start at 0 and count attempts, so skipped times leave no gap in the file
            // names.
            Take(view, frontend::ShotPath(mOptions.screenshotPattern, mSeries++));
            // A slow frame skips shots rather than taking a burst of them.
            while (mNextInSeries <= now) mNextInSeries += *mOptions.screenshotEvery;
        }
    }

    // Covers both a shot with no time given and one whose time the run never reached.
    void AtEnd(frontend::Frontend& view) {
        if (mOptions.screenshotFile.empty() || mTaken) return;
        if (mOptions.screenshotAt) engine::Log::Info(kTag, "the run ended before --screenshot-at; taking it now");
        Take(view, mOptions.screenshotFile);
        mTaken = true;
    }

private:
    // A failed save does not stop the run; the flag is remembered and Finish turns it into exit
    // code 1.
    void Take(frontend::Frontend& view, const std::string& path) {
        std::string error;
        if (!view.SaveScreenshot(path, error)) {
            engine::Log::Error(kTag, "{}", error);
            mFailed = true;
        }
    }

    // A reference, not a copy: the options passed to the ClientSession constructor must outlive
    // the session. PageRun meets this by declaring its own copy ahead of its session.
    const ClientOptions& mOptions;
    // Set after the attempt, whether or not the file was written, so a failing single shot is not
    // tried again each frame.
    bool mTaken = false;
    bool mFailed = false;
    int mSeries = 0;
    double mNextInSeries = 0.0;
};

// What the player's last match came to, for the closing line of a run:
// the result panel's numbers once it is shown, the score board's until then.
class MatchSummary {
public:
    // Without a battle the earlier text is kept, so a match the player has already left can still
    // be summed up at the end of the run.
    void Update() {
        engine::Ref<hud::UIBattle> battle = hud::UIBattle::GetInstanceWithoutCreate();
        if (!battle) return;
        // The panel may be missing, hidden or without numbers; the last test guards the
        // dereference below.
        if (battle->mResult && battle->mResult->IsShown() && battle->mResult->LastShown()) {
            const hud::UIResult::Shown& r = *battle->mResult->LastShown();
            mText = fmt::format("place {} of {}, {} kills, {} deaths, won by {} (match over)", r.rank, r.of, r.kills,
                                r.deaths, r.winner.empty() ? "nobody" : r.winner);
            return;
        }
        // Until the result is shown, the text comes from the local player's row, for example
        // "place 2 of 8, 3 kills, 1 deaths (match in progress)". If no row is local, the previous
        // text stays.
        const std::vector<world::RankItemPtr> list = battle->SortedRankItems();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i]->mIsLocal) continue;
            mText = fmt::format("place {} of {}, {} kills, {} deaths (match in progress)", list[i]->mRankIndex,
                                list.size(), list[i]->mRankKill, list[i]->mDeathCount);
        }
    }
    // Empty when the run never reached a battle.
    const std::string& Text() const { return mText; }

private:
    std::string mText;
};

// The final return covers a value outside the enum. Leaving out a default label lets compilers
// that check enum switches warn when a new override is not handled.
engine::NetworkReachability ToEngine(ReachabilityOverride r) {
    switch (r) {
        case ReachabilityOverride::None: return engine::NetworkReachability::NotReachable;
        case ReachabilityOverride::Carrier: return engine::NetworkReachability::ReachableViaCarrierDataNetwork;
        case ReachabilityOverride::Lan: return engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    return engine::NetworkReachability::NotReachable;
}

}  // namespace

// Collects one sample from the engine's and client's shared state. The ping is passed in because
// it arrives as an event, and only the session's PingWatch remembers it.
TraceSample SampleClient(double lastPingMs, bool hasPing) {
    TraceSample s;
    s.frame = engine::Time::FrameCount();
    s.time = engine::Time::RealtimeSinceStartup();
    s.dt = engine::Time::UnscaledDeltaTime();
    if (engine::Ref<login::LoginManager> lm = login::LoginManager::GetInstanceWithoutCreate()) {
        s.loginState = lm->LoginState();
    }
    s.scenes = engine::SceneManager::LoadedSceneNames();
    s.connected = net::PBNetworkWrapper::IsConnected();
    // Left unset before the first ping, so that a missing measurement does not look like a delay
    // of 0.
    if (hasPing) s.pingMs = lastPingMs;
    // Only the first shown tip is recorded, even if several are up.
    for (const engine::Ref<login::UITips>& tips : engine::Object::FindObjectsOfType<login::UITips>()) {
        if (tips->IsShown()) {
            s.tips = tips->Text();
            break;
        }
    }
    return s;
}

// Holds the session's working state behind a pointer, which lets its types stay private to this
// source file.
struct ClientSession::Parts {
    explicit Parts(const ClientOptions& options) : shots(options) {}

    TraceWriter trace;
    Screenshots shots;
    // Null in a headless run without screenshots, so each use after Start checks it first.
    std::unique_ptr<frontend::Frontend> view;
    frontend::SoundPlayer sound;
    // Null until Start succeeds; Frame does not check it.
    std::unique_ptr<ScriptDriver> driver;
    PingWatch ping;
    MatchSummary summary;
};

ClientSession::ClientSession(const ClientOptions& options)
    : mOptions(options), mParts(std::make_unique<Parts>(options)) {}

// Defined here, where Parts is complete, because a unique_ptr needs the full type to delete it.
ClientSession::~ClientSession() = default;

// Returns an exit code when the run cannot begin, and nullopt when frames may follow. Bad input
// gives 2, a window that will not open gives kNoWindowExitCode, and an offscreen view that will
// not open gives 1.
std::optional<int> ClientSession::Start() {
    const ClientOptions& options = mOptions;
    Parts& p = *mParts;
    // Logging comes first so that the failures reported below go to the chosen level and file.
    engine::Log::SetLevel(options.logLevel);
    engine::Log::UseDefaultSinks(options.logFile);

    InputScript script;
    std::string error;
    if (!options.scriptFile.empty()) {
        // A script is loaded and validated before the engine is reset or a window opened, so a
        // mistake in it ends the run early. Validation runs only on a script that loaded.
        if (!LoadInputScript(options.scriptFile, script, error) ||
            !ValidateScript(script, options.scriptFile, error)) {
            engine::Log::Error(kTag, "{}", error);
            return 2;
        }
    }
    if (!options.traceFile.empty() && !p.trace.Open(options.traceFile, options.traceEvery, error)) {
        engine::Log::Error(kTag, "{}", error);
        return 2;
    }
    // Adds the game's own state to the trace. Both movement calls work on the value TraceTanks
    // built, so they must run before it is moved into the line.
    p.trace.AddSection([](nlohmann::ordered_json& line) {
        nlohmann::ordered_json tanks = battle::TraceTanks();
        movement::AddLocalTankTrace(tanks);
        movement::AddRemoteTankTrace(tanks);
        line["tanks"] = std::move(tanks);
        line["bullets"] = battle::TraceBullets();
        line["hud"] = hud::TraceHud();
        line["feedback"] = hud::TraceFeedback();
        line["ui"] = TraceUi();
    });

    // The engine is driven through static calls, so a second run in the same process begins with
    // these resets; the settings path and screen size are set only afterwards.
    engine::Engine::Reset();
    engine::Input::Reset();
    engine::UICamera::ResetState();
    engine::Input::InstallFrameHook();
    engine::Settings::SetPath(options.settingsFile);
    engine::Screen::SetSize(options.screenWidth, options.screenHeight);
    // Headless runs touch no SDL at all unless they take pictures.
    if (!options.headless || p.shots.Wanted()) {
        p.view = std::make_unique<frontend::Frontend>();
        const frontend::FrontendConfig config{
            .mode = options.headless ? frontend::FrontendMode::Offscreen : frontend::FrontendMode::Window,
            .width = options.screenWidth,
            .height = options.screenHeight,
            // The ranking's swatches in the colours the tanks are drawn in.
            .tankColour = &scenes::TankColour,
        };
        // The two codes differ because a missing window can be answered by running headless, while
        // an offscreen failure has no such way out.
        if (!p.view->Open(config, error)) {
            engine::Log::Error(kTag, "{}{}", error, options.headless ? "" : " (--headless runs without a window)");
            return options.headless ? 1 : kNoWindowExitCode;
        }
        // Offscreen, frames are drawn only when a shot is taken.
        if (!options.headless) p.view->InstallDrawHook();
    }
    // Sound with a window, or when asked for: headless runs (tests, CI)
    // stay silent otherwise.
    if ((!options.headless || options.sound) && !options.mute) {
        // Missing sound is not fatal: the reason is logged and the run goes on silently.
        if (p.sound.Open(frontend::DefaultSoundDir(), error)) {
            engine::AudioSource::SetOutput(&p.sound);
        } else {
            engine::Log::Info(kTag, "no sound: {}", error);
        }
    }
    if (!options.language.empty()) {
        if (std::optional<engine::DeviceLanguage> language = engine::ParseDeviceLanguage(options.language)) {
            engine::Device::SetLanguageOverride(*language);
        } else {
            engine::Log::Error(kTag, "--language: unknown language '{}'", options.language);
            return 2;
        }
    }
    if (options.reachability) engine::Device::SetReachabilityOverride(ToEngine(*options.reachability));

    if (options.server && !options.server->webSocketUrl.empty() &&
        !net::PBNetworkWrapper::UseWebSocket(options.server->webSocketUrl, error)) {
        // The reason may quote the whole address, token and all.
        const std::string& url = options.server->webSocketUrl;
        for (size_t at = error.find(url); at != std::string::npos; at = error.find(url, at)) {
            error.replace(at, url.size(), engine::UrlForLog(url));
        }
        engine::Log::Error(kTag, "--server: {}", error);
        return 2;
    }
    // Like the WebSocket address above, the certificates are set before the boot scene is loaded,
    // hence before any frame can use them.
    if (!options.caFile.empty() && !net::WebSocketClient::SetCaFile(options.caFile, error)) {
        engine::Log::Error(kTag, "--ca-file: {}", error);
        return 2;
    }

    // With neither option the boot configuration keeps its own default server. The command line
    // refuses --server together with --router; were both set, the router would win because it is
    // assigned last.
    scenes::BootSceneConfig boot;
    if (options.server) boot.server = login::ServerChoice{.host = options.server->host, .port = options.server->port};
    if (options.router) {
        boot.server =
            login::ServerChoice{.host = options.router->host, .port = options.router->port, .viaRouter = true};
    }
    scenes::SetFeedbackPostUrl(options.feedbackUrl);
    scenes::SetShowFps(options.showFps);
    // Scenes are registered before the first one is loaded by name.
    scenes::RegisterClientScenes(boot);
    engine::SceneManager::LoadScene(std::string(scenes::kBootScene));
    // Without --script this gets an empty script, so Frame can call the driver unconditionally.
    p.driver = std::make_unique<ScriptDriver>(std::move(script));
    return std::nullopt;
}

// Tested before each frame. With --frames 100 it turns true once 100 frames have run, so there is
// no extra one; the time limit may be overshot by part of the last frame.
bool ClientSession::Done() const {
    if (engine::Application::IsQuitRequested()) return true;
    if (mOptions.frames && mFrames >= *mOptions.frames) return true;
    return mOptions.seconds && engine::Time::RealtimeSinceStartup() >= *mOptions.seconds;
}

// Runs one frame in a fixed order: window events and script input first, then the engine's step,
// then the observers that read its outcome.
void ClientSession::Frame(double dt) {
    Parts& p = *mParts;
    if (p.view) p.view->PumpEvents();
    // The driver gets the time this frame leads up to, not the one it starts from: at 1.00 s with
    // a dt of 0.02 it is given 1.02, so input due by then goes in before the step.
    p.driver->RunDue(engine::Time::RealtimeSinceStartup() + dt);
    engine::Engine::Step(dt);
    ++mFrames;
    if (mFrames == 1) engine::Log::Info(kTag, "first frame {}", p.view && !mOptions.headless ? "shown" : "run");
    // Sampled now and then rather than each frame; if a battle closes between two samples, the
    // summary is at most 24 frames behind it.
    if (mFrames % 25 == 0) p.summary.Update();
    if (p.view) p.shots.AfterFrame(*p.view, engine::Time::RealtimeSinceStartup());
    // Follows after the step, so a login manager created during this frame is picked up before the
    // trace reads the ping.
    p.ping.Follow();
    // The sample is built only when a line is due, because it searches the live objects for tips.
    if (p.trace.Due(engine::Time::FrameCount())) p.trace.Write(SampleClient(p.ping.LastMs(), p.ping.HasPing()));
}

// Ends the run and returns 1 if a screenshot failed, otherwise 0. Whatever reads the clock, the
// battle or the view comes before the resets that clear them.
int ClientSession::Finish() {
    Parts& p = *mParts;
    engine::Log::Info(kTag, "run ended after {} frames, {:.2f} s", mFrames, engine::Time::RealtimeSinceStartup());
    p.summary.Update();
    if (!p.summary.Text().empty()) engine::Log::Info(kTag, "summary: {}", p.summary.Text());
    if (p.view) {
        // The pending shot needs an open view, so it is taken before Close.
        p.shots.AtEnd(*p.view);
        p.view->Close();
    }

    // The audio output is detached before the player closes, so no sound is sent to a closed one.
    engine::AudioSource::SetOutput(nullptr);
    p.sound.Close();
    p.trace.Close();
    // The completion thread goes first: it may still call into the objects.
    net::WebSocketManager::Reset();
    net::NetworkManager::Reset();
    net::PBNetworkWrapper::Reset();
    engine::Engine::Reset();
    engine::Log::FlushRepeats();
    return p.shots.Failed() ? 1 : 0;
}

}  // namespace app

// The "UIBattle" scene: its HUD is complete and registered, the named
// battle controls work through the UI camera, and the login controller's
// heartbeat reaches the HUD while the scene lives and not after.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "battle/player_creation.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/platform/device.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_automation.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_box_collider.h"
#include "engine/ui/ui_widget.h"
#include "gsproto.pb.h"
#include "hud/hud_trace.h"
#include "hud/ui_battle.h"
#include "hud/ui_radar.h"
#include "world/i_battle_hud.h"
#include "world/player_creation_hook.h"
#include "world/tank_actor_manager.h"
#include <tuple>
#include "login/login_manager.h"
#include "login/ui_login_setting.h"
#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"
#include "scenes/ui_battle_scene.h"
#include "tests/support/state_reset.h"

namespace hudtest {
namespace {

using engine::GameObject;
using engine::Ref;
using hud::UIBattle;

// Loads the battle scene inside the test process, steps the engine by hand and checks the HUD
// through its widgets, its trace JSON and simulated clicks. LoadBattle comes before the tests
// touch the HUD, because it loads the scene and runs the frames that bring the HUD up. A click is
// followed by more Step calls before its effect is read. Client state is shared by the whole
// process, so it is reset both before and after a test.
class UIBattleSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset goes first so that it cannot undo the screen size, hooks and scenes set below.
        ResetAll();
        // The aspect test expects a root height of 640 at this size, so one UI unit is one pixel
        // here.
        engine::Screen::SetSize(1136, 640);
        engine::Input::InstallFrameHook();
        engine::Device::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        scenes::RegisterUIBattleScene();
        engine::SceneManager::RegisterScene("UILogin", [] { GameObject::Create("UILoginRoot"); });
    }
    void TearDown() override { ResetAll(); }

    static void ResetAll() { testsupport::ResetClientState(); }

    static void Step(int frames = 1) {
        // 1/64 s is exact in binary, so frame times add up without rounding: 64 steps make exactly
        // one second.
        for (int i = 0; i < frames; ++i) engine::Engine::Step(1.0 / 64);
    }

    // A login controller with no server to talk to, as at start-up.
    static Ref<login::LoginManager> AddLoginController() {
        Ref<GameObject> go = GameObject::Create("LoginManager");
        // The object stays inactive until the setting is assigned below, so the controller is
        // fully wired when it is activated.
        go->SetActive(false);
        Ref<login::UILoginSetting> setting = go->AddComponent<login::UILoginSetting>();
        setting->mUrlIndex = 2;
        Ref<login::LoginManager> manager = go->AddComponent<login::LoginManager>();
        manager->mLoginSetting = setting;
        go->SetActive(true);
        return manager;
    }

    // Returns the live HUD or an empty Ref. The getter that does not create is used on purpose: a
    // scene that failed to build its HUD shows up as null in the caller's ASSERT.
    static Ref<UIBattle> LoadBattle() {
        engine::SceneManager::LoadScene(std::string(scenes::kUIBattleScene));
        Step(2);
        return UIBattle::GetInstanceWithoutCreate();
    }

    // Peeks, so the queue keeps its bytes. The first two bytes are skipped and the rest is parsed
    // as the message. If the peek fails or yields fewer than two bytes, a default message comes
    // back and the caller's command check decides.
    static GSProto::CSMessage LastSent() {
        net::CircleQueue& queue = net::NetworkManager::SendQueue();
        uint8_t bytes[256];
        int size = sizeof(bytes);
        GSProto::CSMessage msg;
        if (queue.PeekData(bytes, 0, size) && size >= 2) msg.ParseFromArray(bytes + 2, size - 2);
        return msg;
    }
};

TEST_F(UIBattleSceneTest, TheHudHasEveryPanelAndIsTheCurrentOne) {
    int creations = 0;
    world::PlayerCreationHook::SetCreateHook([&](const world::PlayerCreationHook::CreatePlayers&) { ++creations; });
    Ref<UIBattle> hud = LoadBattle();
    ASSERT_TRUE(hud);
    EXPECT_EQ(creations, 1);  // the scene's creator asked for the players while loading
    EXPECT_EQ(world::BattleHud::Current(), static_cast<world::IBattleHud*>(hud.Get()));
    EXPECT_TRUE(hud->mRank && hud->mTime && hud->mReLive && hud->mResult && hud->mBullet && hud->mOverlayCamera &&
                hud->mHeadName && hud->mRoot && hud->mReLogin && hud->mPingText);
    EXPECT_EQ(hud->mRank->mRankItemArray.size(), static_cast<size_t>(scenes::kRankRows));
    EXPECT_EQ(hud->mBullet->mBulletList.size(), static_cast<size_t>(scenes::kBulletPips));
    EXPECT_TRUE(hud->mOverlayCamera->Orthographic());

    // A tag made through the scene's template carries the name.
    Ref<GameObject> tag = hud->CreateHeadName({100.0f, 100.0f, 30.0f}, "Bot_1");
    ASSERT_TRUE(tag);
    EXPECT_EQ(hud::TraceHud()["rank_rows"][0].dump(), R"({"rank":"1","name":"--------","kd":"-/-","sprite":null})");
    const nlohmann::ordered_json trace = hud::TraceHud();
    EXPECT_EQ(trace["self_row"].dump(), R"({"rank":"-","name":"--------","kd":"-/-","sprite":null})");
    EXPECT_EQ(trace["rank_rows"][4]["rank"], "5");
    EXPECT_EQ(trace["ammo_row"].dump(), R"({"shown":8,"masked":0})");
    EXPECT_TRUE(trace["ping"].is_null());
    // The frame-rate readout is a developer's: only with --show-fps.
    EXPECT_TRUE(trace["fps"].is_null());
}

// The root's height follows the screen, so on every landscape screen from
// 4:3 to 21:9 each widget shown is wholly on the screen (the sticks' touch
// areas included: they are boxes, not widgets, and sit inside the design).
TEST_F(UIBattleSceneTest, EveryHudElementIsOnScreenOnEveryLandscapeAspect) {
    Ref<UIBattle> hud = LoadBattle();
    ASSERT_TRUE(hud);
    const GameObject& root = hud->GetTransform().Parent()->GetGameObject();
    // The expected heights fit the larger of 640 and 1136 * h / w. 1024x768 gives 1136 * 768 /
    // 1024 = 852 and 1280x800 gives 710; 1920x1080 gives 639 and 2560x1080 about 479, so both stay
    // at 640.
    for (const auto& [w, h, height] : {std::tuple{1024, 768, 852}, {1280, 800, 710}, {1136, 640, 640},
                                       {1920, 1080, 640}, {2560, 1080, 640}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        engine::Screen::SetSize(w, h);
        // One frame lets the root take up the new screen size before its height and corners are
        // read.
        Step(1);
        EXPECT_EQ(root.GetComponent<engine::UIRoot>()->ManualHeight(), height);
        int widgets = 0;
        for (const Ref<engine::UIWidget>& widget : engine::UIWidget::DrawList(root)) {
            ++widgets;
            // Corners are projected through the overlay camera into pixels, and half a pixel of
            // slack absorbs rounding for widgets flush with an edge.
            for (const glm::vec3& corner : widget->WorldCorners()) {
                const glm::vec3 p = hud->mOverlayCamera->WorldToScreenPoint(corner);
                EXPECT_TRUE(p.x >= -0.5f && p.x <= w + 0.5f && p.y >= -0.5f && p.y <= h + 0.5f)
                    << widget->GetGameObject().Name() << " at " << p.x << ", " << p.y;
            }
        }
        // Guards against an empty draw list, with which the corner checks would pass without
        // testing a single widget.
        EXPECT_GT(widgets, 30);
    }
    const nlohmann::ordered_json radar = hud::TraceHud()["radar"];
    EXPECT_EQ(radar.dump(), R"({"mini_radius":50.0,"radar_radius":30.0,"self_rotation":0.0,"slots":[]})");
    // The radar holds its nine entries even with no tank to show, while the traced slots stay
    // empty.
    EXPECT_EQ(engine::Object::FindObjectOfType<hud::UIRadar>()->mRadarTankArray.size(), 9u);
}

// In portrait the root turns the design (640 units wide): the HUD's pieces
// move with the screen's edges, so everything still shows, and the two
// sticks share the width instead of lying over each other.
TEST_F(UIBattleSceneTest, EveryHudElementIsOnScreenInPortraitAndTheSticksShareTheWidth) {
    Ref<UIBattle> hud = LoadBattle();
    ASSERT_TRUE(hud);
    const GameObject& root = hud->GetTransform().Parent()->GetGameObject();
    for (const auto& [w, h] : {std::pair{720, 1280}, {1080, 2340}, {640, 960}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        engine::Screen::SetSize(w, h);
        Step(2);
        for (const Ref<engine::UIWidget>& widget : engine::UIWidget::DrawList(root)) {
            for (const glm::vec3& corner : widget->WorldCorners()) {
                const glm::vec3 p = hud->mOverlayCamera->WorldToScreenPoint(corner);
                EXPECT_TRUE(p.x >= -0.5f && p.x <= w + 0.5f && p.y >= -0.5f && p.y <= h + 0.5f)
                    << widget->GetGameObject().Name() << " at " << p.x << ", " << p.y;
            }
        }
        // The resting touch areas: side by side along the bottom, on screen.
        const Ref<GameObject> left = GameObject::Find("LeftStick");
        const Ref<GameObject> right = GameObject::Find("RightStick");
        ASSERT_TRUE(left && right);
        auto span = [&](const GameObject& area) {
            const Ref<engine::UIBoxCollider> box = area.GetComponent<engine::UIBoxCollider>();
            const glm::vec3 c = area.GetTransform().TransformPoint(box->Center());
            const glm::vec3 half = box->Size() * 0.5f;
            const glm::vec3 a = hud->mOverlayCamera->WorldToScreenPoint(c - half);
            const glm::vec3 b = hud->mOverlayCamera->WorldToScreenPoint(c + half);
            return std::pair{a.x, b.x};
        };
        const auto [l0, l1] = span(*left);
        const auto [r0, r1] = span(*right);
        EXPECT_GE(l0, -0.5f);
        EXPECT_LE(l1, r0 + 1.0f);  // the design width rounds to whole units
        EXPECT_LE(r1, w + 0.5f);
    }
    // The panels fit a portrait screen too: the result with the feedback
    // form over it, and the match menu (their veils are meant to overflow).
    engine::Screen::SetSize(720, 1280);
    hud->mMenu->Open();
    Step(1);
    auto onScreen = [&](const char* what) {
        for (const Ref<engine::UIWidget>& widget : engine::UIWidget::DrawList(root)) {
            if (widget->GetGameObject().Name() == "Dim") continue;
            for (const glm::vec3& corner : widget->WorldCorners()) {
                const glm::vec3 p = hud->mOverlayCamera->WorldToScreenPoint(corner);
                EXPECT_TRUE(p.x >= -0.5f && p.x <= 720.5f && p.y >= -0.5f && p.y <= 1280.5f)
                    << what << ": " << widget->GetGameObject().Name() << " at " << p.x << ", " << p.y;
            }
        }
    };
    onScreen("menu");
    auto result = std::make_shared<world::RankItem>();
    result->mRankIndex = 1;
    hud->OpenResult(result);
    hud->mResult->OnFeedback();
    Step(2);
    onScreen("result and feedback form");

    // Back in landscape, the sticks rest in their wide areas again.
    engine::Screen::SetSize(1136, 640);
    Step(2);
    const Ref<engine::UIBoxCollider> box = GameObject::Find("LeftStick")->GetComponent<engine::UIBoxCollider>();
    EXPECT_FLOAT_EQ(box->Size().x, 500.0f);
}

// Esc opens the match menu over the battle: it dims the screen and takes
// the touches; Esc again (or its button) goes back, and "Leave the match"
// leads to the login screen. Once the result is up, Esc does nothing.
TEST_F(UIBattleSceneTest, EscOpensTheMatchMenuWhichTakesTheInputAndLeads) {
    Ref<UIBattle> hud = LoadBattle();
    ASSERT_TRUE(hud && hud->mMenu);
    auto press = [](engine::KeyCode key) {
        engine::Input::InjectKey(key, true);
        Step(1);
        engine::Input::InjectKey(key, false);
        Step(1);
    };
    press(engine::KeyCode::Escape);
    EXPECT_TRUE(hud->mMenu->IsOpen());
    EXPECT_TRUE(hud->ModalOpen());
    EXPECT_EQ(hud::TraceHud()["menu"], true);
    // A touch on the battle behind it lands on the menu's veil.
    const Ref<GameObject> stick = GameObject::Find("RightStick");
    const std::optional<glm::vec2> at = engine::UIAutomation::ScreenPointOf(*stick);
    ASSERT_TRUE(at);
    const Ref<GameObject> hit = engine::UICamera::Raycast(*at);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Name(), "Dim");
    press(engine::KeyCode::Escape);
    EXPECT_FALSE(hud->mMenu->IsOpen());

    press(engine::KeyCode::Escape);
    std::string error;
    ASSERT_TRUE(engine::UIAutomation::Click(hud::UIBattleMenu::kLeaveButton, &error)) << error;
    Step(3);
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "UILogin");

    hud = LoadBattle();
    ASSERT_TRUE(hud);
    auto result = std::make_shared<world::RankItem>();
    result->mRankIndex = 2;
    hud->OpenResult(result);
    press(engine::KeyCode::Escape);
    EXPECT_FALSE(hud->mMenu->IsOpen());
}

// The frame-rate readout is a developer's aid: only when asked for.
TEST_F(UIBattleSceneTest, TheFrameRateReadoutShowsOnlyWhenAskedFor) {
    ASSERT_TRUE(LoadBattle());
    EXPECT_FALSE(GameObject::Find("FPSCounter"));
    scenes::SetShowFps(true);
    ASSERT_TRUE(LoadBattle());
    scenes::SetShowFps(false);
    EXPECT_TRUE(GameObject::Find("FPSCounter"));
    Step(40);
    EXPECT_FALSE(hud::TraceHud()["fps"]["text"].get<std::string>().empty());
}

TEST_F(UIBattleSceneTest, ReliveButtonSendsTheReviveRequest) {
    Ref<UIBattle> hud = LoadBattle();
    ASSERT_TRUE(hud);
    std::string error;
    EXPECT_FALSE(engine::UIAutomation::Click(UIBattle::kReliveButton, &error));  // hidden while alive
    // Closing the ammo panel first gives the last check its meaning: the panel can only be active
    // again because something after this line reopened it.
    hud->CloseBullet();
    hud->OpenRePlay(5);
    ASSERT_TRUE(engine::UIAutomation::Click(UIBattle::kReliveButton, &error)) << error;
    Step(2);
    EXPECT_EQ(LastSent().icmd(), GSProto::CMD_RELIVE);
    EXPECT_TRUE(hud->mBullet->GetGameObject().ActiveSelf());
}

TEST_F(UIBattleSceneTest, ResultButtonsOpenTheFeedbackFormAndLeadBackToLogin) {
    Ref<UIBattle> hud = LoadBattle();
    ASSERT_TRUE(hud);
    auto result = std::make_shared<world::RankItem>();
    result->mRankKill = 3;
    result->mDeathCount = 5;
    result->mRankIndex = 4;
    hud->OpenResult(result);
    std::string error;
    ASSERT_TRUE(engine::UIAutomation::Click(UIBattle::kResultFeedbackButton, &error)) << error;
    Step(2);
    EXPECT_TRUE(hud->mResult->IsShown());
    EXPECT_EQ(hud::TraceFeedback(), (nlohmann::ordered_json{
                                        {"open", true}, {"filled", 0}, {"ok", false}, {"thanks", false}, {"message", ""}}));
    // The form lies over the panel and takes its clicks until it closes.
    ASSERT_TRUE(engine::UIAutomation::Click("EvaluateCancel", &error)) << error;
    Step(2);
    EXPECT_FALSE(hud::TraceFeedback()["open"].get<bool>());

    ASSERT_TRUE(engine::UIAutomation::Click(UIBattle::kResultOkButton, &error)) << error;
    Step(3);
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "UILogin");
    EXPECT_FALSE(UIBattle::GetInstanceWithoutCreate());
    EXPECT_TRUE(hud::TraceHud().is_null());
}

TEST_F(UIBattleSceneTest, HeartbeatReachesTheHudOnlyWhileTheSceneLives) {
    engine::Log::Capture log;
    // Created before the battle loads, so that the scene has a controller to attach its HUD to.
    Ref<login::LoginManager> login = AddLoginController();
    Ref<UIBattle> hud = LoadBattle();
    ASSERT_TRUE(hud);
    ASSERT_TRUE(login);

    // 0.0999 s is 99.9 ms: the label must cut it to 99, where rounding would give 100.
    login->mOnPingEvent.Raise(0.0999f);
    EXPECT_EQ(hud->mPingText->mPingText->Text(), "99ms");
    EXPECT_EQ(hud->mPingText->mNetStatus->SpriteName(), "wifi_2");
    login->mOpenReLoginEvent.Raise();
    EXPECT_TRUE(hud->mReLogin->ActiveSelf());
    EXPECT_EQ(login->mOnPingEvent.Count(), 1u);

    // Loading the battle again attaches once more, not twice.
    engine::SceneManager::LoadScene(std::string(scenes::kUIBattleScene));
    Step(2);
    // A count of 2 would mean that the first HUD's handler had outlived its scene.
    EXPECT_EQ(login->mOnPingEvent.Count(), 1u);
    EXPECT_EQ(login->mOpenReLoginEvent.Count(), 1u);

    engine::SceneManager::LoadScene("UILogin");
    Step(2);
    ASSERT_TRUE(login);  // it survives scene loads
    EXPECT_EQ(login->mOnPingEvent.Count(), 0u);
    EXPECT_EQ(login->mOpenReLoginEvent.Count(), 0u);
    // Raised with no handler left: a forgotten one would run here against a HUD that is gone.
    login->mOnPingEvent.Raise(0.02f);
    login->mOpenReLoginEvent.Raise();
}

}  // namespace
}  // namespace hudtest

/*
 * Builds the boot and login scenes in code and registers them by name together with the battle
 * scenes. The boot scene sets up the login manager with its settings and the tank templates; the
 * login scene lays out the nickname field, buttons, message box and feedback form and stores the
 * parts that UILogin drives in its fields. Button callbacks go to UILogin or UITips through plain
 * pointers. RegisterClientScenes has to run before the first of these scenes is loaded.
 */
#include "scenes/client_scenes.h"

#include <glm/vec3.hpp>

#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/ui/tween_scale.h"
#include "engine/ui/ui_box_collider.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "framework/caption.h"
#include "login/login_manager.h"
#include "login/ui_login.h"
#include "login/ui_login_setting.h"
#include "login/ui_re_login.h"
#include "login/ui_tips.h"
#include "scenes/battle_templates.h"
#include "scenes/evaluate_form.h"
#include "scenes/scene_template.h"
#include "scenes/ui_battle_scene.h"
#include "scenes/ui_builder.h"

namespace scenes {

namespace {

using engine::GameObject;
using engine::Ref;

using ui::AddButton;
using ui::AddUiRoot;
using ui::Child;
using ui::TransformOf;
using Side = framework::VkUIAnchor::Side;
using Placement = framework::VkUIAnchor::Placement;

// The small buttons along the login screen's bottom edge.
constexpr int kSmallButtonFont = 20;

Ref<engine::UILabel> AddLabel(const Ref<GameObject>& go, std::string text, int depth) {
    return ui::AddLabel(go, std::move(text), depth, 400);
}

// The message box, hidden until something is shown in it.
Ref<login::UITips> AddTips(const Ref<GameObject>& parent) {
    Ref<GameObject> box = Child(parent, "Tips");
    ui::AddDim(box, 100);
    Ref<engine::UISprite> background = box->AddComponent<engine::UISprite>();
    background->SetSpriteName("panel");
    background->SetDimensions(600, 300);
    // Depths 100 to 102 put the box, its text and its button above the login widgets, which use 5
    // and 6.
    background->SetDepth(100);
    // The box swallows touches so the screen behind it is not clicked.
    box->AddComponent<engine::UIBoxCollider>();
    Ref<login::UITips> tips = box->AddComponent<login::UITips>();
    tips->mContent = AddLabel(Child(box, "Content", {0, 40, 0}), "", 101);
    // The callback holds a plain pointer, not a Ref; the button is a child of the object that
    // carries this component, so keep the two in one tree.
    login::UITips* raw = tips.Get();
    Ref<GameObject> close = AddButton(box, "TipsCloseButton", {0, -90, 0}, 200, 70,
                                      framework::Caption(VkGame::KEY_TIPS_CLOSE), 102, [raw] { raw->OnCloseEvent(); });
    ui::AddShortcut(close, engine::KeyCode::Return);
    ui::AddShortcut(close, engine::KeyCode::Escape);
    // Hidden last, once the whole box has been put together.
    box->SetActive(false);
    return tips;
}

void BuildBoot(const BootSceneConfig& config) {
    Ref<GameObject> singletons = GameObject::Create("MonoSingletonRoot");
    engine::Object::DontDestroyOnLoad(singletons);

    Ref<GameObject> go = GameObject::Create("LoginManager");
    Ref<login::UILoginSetting> setting = go->AddComponent<login::UILoginSetting>();
    setting->mUrlIndex = config.urlIndex;
    Ref<login::LoginManager> manager = go->AddComponent<login::LoginManager>();
    manager->mLoginSetting = setting;
    // Set after AddComponent has returned, so nothing the manager runs while being added can see
    // these values.
    manager->mServerOverride = config.server;
    // The one place here that makes the tank templates, so all tanks taken from this list share
    // one bullet prefab.
    manager->mTankActorPrefab = MakeTankTemplates();
}

void BuildLogin() {
    Ref<GameObject> root = AddUiRoot("UILoginRoot");
    Ref<login::UILogin> screen = root->AddComponent<login::UILogin>();
    login::UILogin* raw = screen.Get();

    Ref<GameObject> version = Child(root, "Version", {480, 290, 0});
    // The position above and this anchor describe the same spot on a 1136 by 640 screen: 568 - 88
    // = 480 across and 320 - 30 = 290 up. The bottom buttons follow the same sums, so change both
    // values together.
    ui::Anchor(version, {.side = Side::TopRight, .offset = {-88, -30}});
    screen->mVersion = ui::AddLabel(version, "", 5, 160);

    Ref<GameObject> input = Child(root, "NickNameInput", {0, 60, 0});
    Ref<engine::UISprite> field = input->AddComponent<engine::UISprite>();
    field->SetSpriteName("input");
    field->SetDimensions(420, 70);
    field->SetDepth(5);
    input->AddComponent<engine::UIBoxCollider>();
    Ref<engine::UIInput> uiInput = input->AddComponent<engine::UIInput>();
    // Counts characters, whereas rules::kMaxNickNameBytes counts bytes.
    uiInput->SetCharacterLimit(16);
    uiInput->SetLabel(AddLabel(Child(input, "Label"), "", 6));
    screen->mInput = uiInput;
    // The hint for a join without a nickname: the field pulses once.
    Ref<engine::TweenScale> hint = input->AddComponent<engine::TweenScale>();
    hint->SetFrom(glm::vec3(1.0f));
    hint->SetTo(glm::vec3(1.15f));
    hint->SetDuration(0.3f);
    hint->SetStyle(engine::UITweener::Style::Once);
    screen->mTween = hint;

    ui::AddShortcut(AddButton(root, "JoinButton", {0, -60, 0}, 260, 80, framework::Caption(VkGame::KEY_LOGIN_JOIN), 5,
                              [raw] { raw->OnJoinGameClick(); }),
                    engine::KeyCode::Return);
    // The desktop's controls, keys and mouse: long lines, which a portrait
    // screen shows smaller. They mean nothing to a player with only fingers.
    if (!engine::Device::HasTouchScreen()) {
        Ref<GameObject> controls = Child(root, "Controls", {0, -160, 0});
        ui::Anchor(controls, {.offset = {0, -160}}, Placement{.offset = {0, -160}, .scale = 0.6f});
        ui::AddLabel(controls, framework::Caption(VkGame::KEY_LOGIN_CONTROLS), 5, 1000, 18);
        // A child of the first line, so one anchor moves and scales both; at the portrait scale of
        // 0.6 the gap of 28 shrinks to 16.8.
        ui::AddLabel(Child(controls, "ControlsMouse", {0, -28, 0}),
                     framework::Caption(VkGame::KEY_LOGIN_CONTROLS_MOUSE), 5, 1000, 18);
    }
    // Along the bottom edge; a portrait screen takes the three that do
    // nothing yet in one row and the feedback button above them.
    Ref<GameObject> feedback = AddButton(root, "FeedbackButton", {480, -270, 0}, 140, 60,
                                         framework::Caption(VkGame::KEY_LOGIN_FEEDBACK), 5, [raw] { raw->OnFeedback(); },
                                         kSmallButtonFont);
    // In portrait it sits at 130, 80 above the row of idle buttons at 50; with buttons 60 high
    // that leaves a gap of 20.
    ui::Anchor(feedback, {.side = Side::BottomRight, .offset = {-88, 50}},
               Placement{.side = Side::Bottom, .offset = {0, 130}});
    // Settings, shop and ranking have no screens yet: shown, greyed, inert.
    const struct {
        const char* name;
        VkGame::enLanguage caption;
    } idle[] = {{"SettingsButton", VkGame::KEY_LOGIN_SETTINGS},
                {"ShopButton", VkGame::KEY_LOGIN_SHOP},
                {"RankingButton", VkGame::KEY_LOGIN_RANKING}};
    for (int i = 0; i < 3; ++i) {
        Ref<GameObject> button = ui::AddDisabledButton(root, idle[i].name, {-480.0f + 160.0f * i, -270, 0}, 140, 60,
                                                       framework::Caption(idle[i].caption), 5, kSmallButtonFont);
        // The landscape offsets are 88, 248 and 408 from the left edge, 20 apart for buttons 140
        // wide. In portrait they are -200, 0 and 200 about the centre, 60 apart.
        ui::Anchor(button, {.side = Side::BottomLeft, .offset = {88.0f + 160.0f * i, 50}},
                   Placement{.side = Side::Bottom, .offset = {-200.0f + 200.0f * i, 50}});
    }

    screen->mTips = AddTips(root);
    screen->mFeedback = AddEvaluateForm(root);
}

}  // namespace

void RegisterClientScenes(const BootSceneConfig& config) {
    // Copies the config into the lambda, because the scene is built later, when the caller's
    // object may be gone.
    engine::SceneManager::RegisterScene(std::string(kBootScene), [config] { BuildBoot(config); });
    engine::SceneManager::RegisterScene("UILogin", [] { BuildLogin(); });
    RegisterUIBattleScene();
    RegisterSceneTemplate();
}

}  // namespace scenes

#include "scenes/ui_battle_scene.h"
#include "scenes/ui_builder.h"

#include <glm/vec3.hpp>

#include <functional>
#include <string>

#include "battle/player_creation.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_box_collider.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "framework/caption.h"
#include "hud/ui_battle.h"
#include "hud/ui_desktop_input.h"
#include "hud/ui_fps_counter.h"
#include "hud/ui_link_watch.h"
#include "hud/ui_name.h"
#include "hud/ui_radar_builder.h"
#include "login/login_manager.h"
#include "login/ui_re_login.h"
#include "movement/joystick_builder.h"
#include "scenes/evaluate_form.h"

namespace scenes {

namespace {

using engine::GameObject;
using engine::Ref;

// Carries the login controller's heartbeat to the HUD: the HUD's module
// sits below the login module and cannot reach the controller itself. The
// controller outlives the battle scene, so the link detaches when the
// scene goes.
class BattleHudLoginLink : public engine::Behaviour {
public:
    Ref<hud::UIBattle> mHud;

protected:
    void Start() override {
        mLogin = login::LoginManager::GetInstanceWithoutCreate();
        if (!mLogin) return;
        mLogin->mOnPingEvent.Remove(this, &BattleHudLoginLink::OnPing);
        mLogin->mOnPingEvent.Add(this, &BattleHudLoginLink::OnPing);
        mLogin->mOpenReLoginEvent.Remove(this, &BattleHudLoginLink::OnOpenReLogin);
        mLogin->mOpenReLoginEvent.Add(this, &BattleHudLoginLink::OnOpenReLogin);
    }
    void OnDestroy() override {
        if (mLogin) {
            mLogin->mOnPingEvent.Remove(this, &BattleHudLoginLink::OnPing);
            mLogin->mOpenReLoginEvent.Remove(this, &BattleHudLoginLink::OnOpenReLogin);
        }
        mLogin.Reset();
        mHud.Reset();
    }

private:
    void OnPing(float fPing) {
        if (mHud) mHud->HandlePingEvent(fPing);
    }
    void OnOpenReLogin() {
        if (mHud) mHud->OpenReLogin();
    }

    Ref<login::LoginManager> mLogin;
};

using ui::AddButton;
using ui::AddLabel;
using ui::AddSprite;
using ui::Child;
using ui::TransformOf;

// A backdrop that takes the touches aimed at the panel, so the battle
// screen behind it is not touched through it.
void AddBackdrop(const Ref<GameObject>& panel, int width, int height, int depth) {
    AddSprite(panel, "panel", width, height, depth);
    panel->AddComponent<engine::UIBoxCollider>();
}

Ref<hud::UIRankItem> AddRankRow(const Ref<GameObject>& parent, std::string name, glm::vec3 position, int depth) {
    Ref<GameObject> go = Child(parent, std::move(name), position);
    Ref<hud::UIRankItem> row = go->AddComponent<hud::UIRankItem>();
    row->mRank = AddLabel(Child(go, "Rank", {-120, 0, 0}), "", depth, 40, 20);
    row->mClolorIndex = AddSprite(Child(go, "Color", {-85, 0, 0}), "C_00", 20, 20, depth);
    row->mRankAndName = AddLabel(Child(go, "Name", {-10, 0, 0}), "", depth, 120, 20);
    row->mKillAndDeath = AddLabel(Child(go, "KillAndDeath", {100, 0, 0}), "", depth, 70, 20);
    row->mNoBody = AddLabel(Child(go, "NoBody", {-10, 0, 0}), "", depth, 120, 20);
    return row;
}

Ref<hud::UIRank> AddRank(const Ref<GameObject>& parent) {
    Ref<GameObject> go = Child(parent, "Rank", {-420, 200, 0});
    AddSprite(go, "rank_bg", 280, 230, 1);
    Ref<hud::UIRank> rank = go->AddComponent<hud::UIRank>();
    for (int i = 0; i < kRankRows; ++i) {
        Ref<hud::UIRankItem> row = AddRankRow(go, "RankItem" + std::to_string(i), {0, 90.0f - 32.0f * i, 0}, 2);
        row->SetDefault(i);
        rank->mRankItemArray.push_back(row);
    }
    rank->mMyRankItem = AddRankRow(go, "MyRankItem", {0, -90, 0}, 2);
    // Until the local tank reports, the own row is empty and claims no position.
    rank->mMyRankItem->SetDefault(0);
    rank->mMyRankItem->mRank->SetText("-");
    rank->mMyRankItem->mRankAndName->SetColor({1.0f, 0.85f, 0.2f, 1.0f});
    rank->mMyRankItem->mKillAndDeath->SetColor({1.0f, 0.85f, 0.2f, 1.0f});
    return rank;
}

Ref<hud::UITime> AddTime(const Ref<GameObject>& parent) {
    Ref<GameObject> go = Child(parent, "Time", {0, 290, 0});
    Ref<hud::UITime> time = go->AddComponent<hud::UITime>();
    time->mTime = AddLabel(Child(go, "TimeLabel"), hud::UITime::ClockText(0), 5, 120, 32);
    go->SetActive(false);
    return time;
}

Ref<hud::UIReLive> AddReLive(const Ref<GameObject>& parent, hud::UIBattle* hud) {
    Ref<GameObject> go = Child(parent, "ReLive", {0, 40, 0});
    AddBackdrop(go, 360, 200, 60);
    Ref<hud::UIReLive> relive = go->AddComponent<hud::UIReLive>();
    relive->mReLiveLabel = AddLabel(Child(go, "ReLiveLabel", {0, 40, 0}), "", 61, 300, 32);
    ui::AddShortcut(AddButton(go, hud::UIBattle::kReliveButton, {0, -45, 0}, 200, 70,
                              framework::Caption(VkGame::KEY_RELIVE_BUTTON), 62, [hud] { hud->OnReplayEvent(); }),
                    engine::KeyCode::Return);
    go->SetActive(false);
    return relive;
}

Ref<hud::UIResult> AddResult(const Ref<GameObject>& parent) {
    Ref<GameObject> go = Child(parent, "Result");
    AddBackdrop(go, 640, 420, 80);
    Ref<hud::UIResult> result = go->AddComponent<hud::UIResult>();
    hud::UIResult* raw = result.Get();
    AddLabel(Child(go, "Title", {0, 170, 0}), framework::Caption(VkGame::KEY_RESULT_TITLE), 81, 300, 36);
    const char* names[] = {"Kills", "Deaths", "Kills - Deaths", "Rank"};
    const VkGame::enLanguage captions[] = {VkGame::KEY_RESULT_KILLS, VkGame::KEY_RESULT_DEATHS,
                                           VkGame::KEY_RESULT_KILLS_MINUS_DEATHS, VkGame::KEY_RESULT_RANK};
    Ref<engine::UILabel>* fields[] = {&result->mKillLabel, &result->mDeathLabel, &result->mHitRateLabel,
                                      &result->mRankLabel};
    for (int i = 0; i < 4; ++i) {
        const float y = 100.0f - 50.0f * i;
        AddLabel(Child(go, std::string(names[i]) + "Caption", {-100, y, 0}),
                 framework::Caption(captions[i]), 81, 200);
        *fields[i] = AddLabel(Child(go, std::string(names[i]) + "Value", {120, y, 0}), "", 81, 120);
    }
    ui::AddShortcut(AddButton(go, hud::UIBattle::kResultOkButton, {-120, -150, 0}, 200, 70,
                              framework::Caption(VkGame::KEY_RESULT_OK), 82, [raw] { raw->OnOkEvent(); }),
                    engine::KeyCode::Return);
    AddButton(go, hud::UIBattle::kResultFeedbackButton, {120, -150, 0}, 200, 70, framework::Caption(VkGame::KEY_RESULT_FEEDBACK), 82,
              [raw] { raw->OnFeedback(); });
    go->SetActive(false);
    return result;
}

Ref<hud::UIBullet> AddBullet(const Ref<GameObject>& parent) {
    Ref<GameObject> go = Child(parent, "Bullet", {0, -280, 0});
    Ref<hud::UIBullet> bullet = go->AddComponent<hud::UIBullet>();
    for (int i = 0; i < kBulletPips; ++i) {
        const glm::vec3 at{-105.0f + 30.0f * i, 0, 0};
        bullet->mBulletList.push_back(AddSprite(Child(go, "Bullet" + std::to_string(i), at), "bullet", 24, 40, 10));
        Ref<engine::UISprite> mask = AddSprite(Child(go, "BulletMask" + std::to_string(i), at), "bullet_mask", 24, 40, 11);
        mask->GetGameObject().SetActive(false);
        bullet->mBulletMaskList.push_back(mask);
    }
    return bullet;
}

Ref<hud::UIKillFeed> AddKillFeed(const Ref<GameObject>& parent) {
    Ref<GameObject> go = Child(parent, "KillFeed", {0, 230, 0});
    Ref<hud::UIKillFeed> feed = go->AddComponent<hud::UIKillFeed>();
    for (std::size_t i = 0; i < hud::UIKillFeed::kLines; ++i) {
        Ref<engine::UILabel> line =
            AddLabel(Child(go, "KillFeedLine" + std::to_string(i), {0, -26.0f * static_cast<float>(i), 0}), "", 5, 420, 20);
        line->GetGameObject().SetActive(false);
        feed->mLines.push_back(line);
    }
    return feed;
}

Ref<hud::UIWifi> AddWifi(const Ref<GameObject>& parent) {
    Ref<GameObject> go = Child(parent, "Wifi", {470, 290, 0});
    Ref<hud::UIWifi> wifi = go->AddComponent<hud::UIWifi>();
    go->AddComponent<hud::UILinkWatch>()->mWifi = wifi;
    wifi->mNetStatus = AddSprite(Child(go, "NetStatus", {-50, 0, 0}), "wifi_0", 32, 32, 5);
    wifi->mPingText = AddLabel(Child(go, "PingText", {20, 0, 0}), "", 5, 90, 20);
    return wifi;
}

void AddFpsCounter(const Ref<GameObject>& parent) {
    Ref<GameObject> go = Child(parent, "FPSCounter", {470, 260, 0});
    AddLabel(go, "", 5, 90, 20);
    go->AddComponent<hud::UIFPSCounter>();
    // Says what the two numbers are: frames and physics steps per second.
    AddLabel(Child(go, "FPSCaption", {-55, 0, 0}), framework::Caption(VkGame::KEY_FPS_CAPTION), 5, 50, 20);
}

Ref<GameObject> AddReLogin(const Ref<GameObject>& parent) {
    Ref<GameObject> panel = Child(parent, "ReLoginPanel");
    AddBackdrop(panel, 600, 300, 100);
    Ref<login::UIReLogin> reLogin = panel->AddComponent<login::UIReLogin>();
    AddLabel(Child(panel, "Content", {0, 40, 0}), framework::Caption(VkGame::KEY_RELOGIN_CONTENT), 101, 400);
    login::UIReLogin* raw = reLogin.Get();
    ui::AddShortcut(AddButton(panel, "ReLoginButton", {0, -90, 0}, 240, 70,
                              framework::Caption(VkGame::KEY_RELOGIN_BUTTON), 102,
                              [raw] { raw->OnReLoginEvent(); }),
                    engine::KeyCode::Return);
    panel->SetActive(false);
    return panel;
}

}  // namespace

engine::PrefabPtr HeadNamePrefab() {
    static const engine::PrefabPtr prefab = engine::Prefab::Create("HeadName", [] {
        Ref<GameObject> go = GameObject::Create("HeadName");
        Ref<hud::UIName> tag = go->AddComponent<hud::UIName>();
        tag->mName = AddLabel(Child(go, "Name"), "", 3, 160, 18);
        return go;
    });
    return prefab;
}

void BuildUIBattleScene() {
    Ref<engine::Camera> camera;
    Ref<GameObject> root = ui::AddUiRoot("UIBattleRoot", &camera);

    Ref<GameObject> hudObject = Child(root, "UIBattle");
    Ref<hud::UIBattle> hud = hudObject->AddComponent<hud::UIBattle>();
    hud->mOverlayCamera = camera;
    hud->mHeadName = HeadNamePrefab();
    // Tags go under everything else of the screen.
    hud->mRoot = Child(root, "HeadNameRoot");
    hud->mRank = AddRank(root);
    hud->mTime = AddTime(root);
    hud->mBullet = AddBullet(root);
    hud->mPingText = AddWifi(root);
    hud->mKillFeed = AddKillFeed(root);
    AddFpsCounter(root);
    // Under the status indicators; one slot for each other tank of a full
    // match of ten.
    hud::BuildRadar(TransformOf(root), {.position = {500, 165, 0}, .radarRadius = 30.0f, .slots = 9});
    hud->mReLive = AddReLive(root, hud.Get());
    hud->mResult = AddResult(root);
    hud->mReLogin = AddReLogin(root);
    hud->mResult->mFeedback = AddEvaluateForm(root);
    // A stick's origin is the lower-left corner of its resting touch area
    // (500 x 400 UI units): the left one in the screen's lower-left corner,
    // the right one ending at the lower-right corner of the 1136 x 640
    // design screen. The touch areas carry the names the input scripts press.
    hud->mLeftJoystick = movement::BuildJoystick(
        TransformOf(root), {.name = "LeftJoystick", .touchAreaName = "LeftStick", .position = {-568, -320, 0}});
    hud->mRightJoystick = movement::BuildJoystick(
        TransformOf(root), {.name = "RightJoystick", .touchAreaName = "RightStick", .position = {68, -320, 0}});

    hudObject->AddComponent<hud::UIDesktopInput>()->mHud = hud;

    Ref<BattleHudLoginLink> link = hudObject->AddComponent<BattleHudLoginLink>();
    link->mHud = hud;

    Ref<GameObject> creator = GameObject::Create("PlayerCreateHelper");
    creator->AddComponent<battle::PlayerCreateHelper>();
}

void RegisterUIBattleScene() {
    engine::SceneManager::RegisterScene(std::string(kUIBattleScene), [] { BuildUIBattleScene(); });
}

}  // namespace scenes

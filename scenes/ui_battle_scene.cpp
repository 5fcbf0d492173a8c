/*
 * Builds the battle screen in code and connects its parts. Each Add function creates one part
 * under the UI root, and BuildUIBattleScene stores the results in the UIBattle component, which
 * has to exist first because some parts need it for their callbacks or lists. Several of these
 * functions also append widgets to the HUD's own list of occupied areas, passed along by
 * reference. Dialogs are built complete and then switched off. Two small behaviours do work after
 * the build: one passes login events to the HUD, the other resizes the sticks' touch areas when
 * the screen changes between landscape and portrait.
 */
#include "scenes/ui_battle_scene.h"
#include "scenes/ui_builder.h"

#include <glm/vec3.hpp>

#include <functional>
#include <string>
#include <vector>

#include "battle/player_creation.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/render/screen.h"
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
#include "rules/game_rules.h"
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
    // Set by the scene builder after the component is added. Both handlers check it, so an event
    // that arrives while it is empty is dropped.
    Ref<hud::UIBattle> mHud;

protected:
    void Start() override {
        // Asks only for an existing controller. If there is none, the link stays unsubscribed for
        // good, since nothing here looks again.
        mLogin = login::LoginManager::GetInstanceWithoutCreate();
        if (!mLogin) return;
        // Removing before adding keeps each handler registered once, even if this were to run a
        // second time.
        mLogin->mOnPingEvent.Remove(this, &BattleHudLoginLink::OnPing);
        mLogin->mOnPingEvent.Add(this, &BattleHudLoginLink::OnPing);
        mLogin->mOpenReLoginEvent.Remove(this, &BattleHudLoginLink::OnOpenReLogin);
        mLogin->mOpenReLoginEvent.Add(this, &BattleHudLoginLink::OnOpenReLogin);
    }
    void OnDestroy() override {
        // The subscriptions name this object, so they must go before it does; otherwise the
        // longer-lived controller would call into a destroyed component. The check covers a link
        // that never found a controller.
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
using ui::Anchor;
using ui::Child;
using ui::TransformOf;
using Side = framework::VkUIAnchor::Side;
using Placement = framework::VkUIAnchor::Placement;

// One flag shared by SetShowFps and the scene builder. It is read while the scene is built, so a
// change shows up at the next build, not in a running battle.
bool& ShowFps() {
    static bool shown = false;
    return shown;
}

// Depths: name tags lowest, then what marks the battle itself (the hit
// edges, the threat arrows), then the HUD, then its panels.
constexpr int kHudDepth = 2;

// A dialog's backing: opaque, with the veil around it that dims the battle
// and takes the touches aimed past it.
void AddBackdrop(const Ref<GameObject>& panel, int width, int height, int depth) {
    // Veil and panel share one depth; callers put the dialog's contents at least one step higher
    // so that they draw on top.
    ui::AddDim(panel, depth);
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
    // Same place and size as the name label above, so a row showing both texts would draw them
    // over each other.
    row->mNoBody = AddLabel(Child(go, "NoBody", {-10, 0, 0}), "", depth, 120, 20);
    return row;
}

Ref<hud::UIRank> AddRank(const Ref<GameObject>& parent, std::vector<Ref<engine::UIWidget>>& areas) {
    Ref<GameObject> go = Child(parent, "Rank", {-420, 200, 0});
    Anchor(go, {.side = Side::TopLeft, .offset = {148, -120}});
    areas.push_back(AddSprite(go, "rank_bg", 280, 230, kHudDepth));
    Ref<hud::UIRank> rank = go->AddComponent<hud::UIRank>();
    for (int i = 0; i < kRankRows; ++i) {
        // Rows run downwards in steps of 32: row 0 at y = 90, row 1 at 58, row 2 at 26. The own
        // row is fixed at -90, so a sixth list row, at -70, would sit only 20 units above it.
        Ref<hud::UIRankItem> row =
            AddRankRow(go, "RankItem" + std::to_string(i), {0, 90.0f - 32.0f * i, 0}, kHudDepth + 1);
        row->SetDefault(i);
        rank->mRankItemArray.push_back(row);
    }
    rank->mMyRankItem = AddRankRow(go, "MyRankItem", {0, -90, 0}, kHudDepth + 1);
    // Until the local tank reports, the own row is empty and claims no position.
    rank->mMyRankItem->SetDefault(0);
    // Written after SetDefault, so the dash is what remains in the rank label.
    rank->mMyRankItem->mRank->SetText("-");
    rank->mMyRankItem->mRankAndName->SetColor({1.0f, 0.85f, 0.2f, 1.0f});
    rank->mMyRankItem->mKillAndDeath->SetColor({1.0f, 0.85f, 0.2f, 1.0f});
    return rank;
}

Ref<hud::UITime> AddTime(const Ref<GameObject>& parent, std::vector<Ref<engine::UIWidget>>& areas) {
    Ref<GameObject> go = Child(parent, "Time", {0, 290, 0});
    // In portrait the board takes the top left; the clock moves right of it.
    Anchor(go, {.side = Side::Top, .offset = {0, -30}}, Placement{.side = Side::Top, .offset = {80, -30}});
    Ref<hud::UITime> time = go->AddComponent<hud::UITime>();
    time->mTime = AddLabel(Child(go, "TimeLabel"), hud::UITime::ClockText(0), kHudDepth + 3, 120, 32);
    // The label is listed as an occupied area even though the clock's object starts out switched
    // off.
    areas.push_back(time->mTime);
    go->SetActive(false);
    return time;
}

// The button reports to the HUD itself, not to the UIReLive component, which is why the HUD's
// pointer is passed in. Depths 60 to 62 put this panel above the HUD but below the other dialogs:
// result from 80, menu from 90, re-login from 100 and the feedback form from 120.
Ref<hud::UIReLive> AddReLive(const Ref<GameObject>& parent, hud::UIBattle* hud) {
    Ref<GameObject> go = Child(parent, "ReLive", {0, 40, 0});
    // The battle goes on behind the countdown: no veil, but nothing shows
    // through the panel.
    AddSprite(go, "panel", 360, 200, 60);
    go->AddComponent<engine::UIBoxCollider>();
    Ref<hud::UIReLive> relive = go->AddComponent<hud::UIReLive>();
    relive->mReLiveLabel = AddLabel(Child(go, "ReLiveLabel", {0, 40, 0}), "", 61, 300, 32);
    ui::AddShortcut(AddButton(go, hud::UIBattle::kReliveButton, {0, -45, 0}, 240, 70,
                              framework::Caption(VkGame::KEY_RELIVE_BUTTON), 62, [hud] { hud->OnReplayEvent(); }),
                    engine::KeyCode::Return);
    go->SetActive(false);
    return relive;
}

Ref<hud::UIResult> AddResult(const Ref<GameObject>& parent) {
    Ref<GameObject> go = Child(parent, "Result");
    Anchor(go, {}, Placement{.scale = 0.95f});
    AddBackdrop(go, 640, 440, 80);
    Ref<hud::UIResult> result = go->AddComponent<hud::UIResult>();
    hud::UIResult* raw = result.Get();
    AddLabel(Child(go, "Title", {0, 180, 0}), framework::Caption(VkGame::KEY_RESULT_TITLE), 81, 300, 36);
    result->mWinnerLabel = AddLabel(Child(go, "Winner", {0, 130, 0}), "", 81, 600, 26);
    result->mWinnerLabel->SetColor({1.0f, 0.85f, 0.2f, 1.0f});
    // The three arrays run in parallel: entry i of each belongs to the same line, so a new line
    // needs an entry in all of them and a higher loop count. These names only form object names;
    // the visible text comes from the captions. The third line, kills minus deaths, is held in
    // mHitRateLabel.
    const char* names[] = {"Kills", "Deaths", "Kills - Deaths", "Rank"};
    const VkGame::enLanguage captions[] = {VkGame::KEY_RESULT_KILLS, VkGame::KEY_RESULT_DEATHS,
                                           VkGame::KEY_RESULT_KILLS_MINUS_DEATHS, VkGame::KEY_RESULT_RANK};
    // Pointers to the component's fields, so that the loop's assignment fills the fields
    // themselves.
    Ref<engine::UILabel>* fields[] = {&result->mKillLabel, &result->mDeathLabel, &result->mHitRateLabel,
                                      &result->mRankLabel};
    for (int i = 0; i < 4; ++i) {
        // The lines come out at y = 75, 30, -15 and -60.
        const float y = 75.0f - 45.0f * i;
        AddLabel(Child(go, std::string(names[i]) + "Caption", {-110, y, 0}),
                 framework::Caption(captions[i]), 81, 250);
        *fields[i] = AddLabel(Child(go, std::string(names[i]) + "Value", {150, y, 0}), "", 81, 200);
    }
    ui::AddShortcut(AddButton(go, hud::UIBattle::kResultOkButton, {-130, -160, 0}, 220, 70,
                              framework::Caption(VkGame::KEY_RESULT_OK), 82, [raw] { raw->OnOkEvent(); }),
                    engine::KeyCode::Return);
    // The form this button leads to is not set here: mFeedback is filled in by BuildUIBattleScene
    // once the feedback form has been built.
    AddButton(go, hud::UIBattle::kResultFeedbackButton, {130, -160, 0}, 220, 70,
              framework::Caption(VkGame::KEY_RESULT_FEEDBACK), 82, [raw] { raw->OnFeedback(); });
    go->SetActive(false);
    return result;
}

Ref<hud::UIBullet> AddBullet(const Ref<GameObject>& parent, std::vector<Ref<engine::UIWidget>>& areas) {
    Ref<GameObject> go = Child(parent, "Bullet", {0, -280, 0});
    Anchor(go, {.side = Side::Bottom, .offset = {0, 40}});
    Ref<hud::UIBullet> bullet = go->AddComponent<hud::UIBullet>();
    for (int i = 0; i < kBulletPips; ++i) {
        // Pip 0 is at x = -105, pip 1 at -75 and pip 7 at 105, so the row is centred when it has
        // eight pips. The start value and the fixed 250-unit band below do not follow kBulletPips
        // and have to be changed along with it.
        const glm::vec3 at{-105.0f + 30.0f * i, 0, 0};
        Ref<engine::UISprite> pip = AddSprite(Child(go, "Bullet" + std::to_string(i), at), "bullet", 24, 40, kHudDepth + 8);
        bullet->mBulletList.push_back(pip);
        // Each mask lies exactly over its pip, one depth higher, and has the same index in its
        // list as the pip has in the other. Masks start hidden, so at first the pips are
        // uncovered.
        Ref<engine::UISprite> mask =
            AddSprite(Child(go, "BulletMask" + std::to_string(i), at), "bullet_mask", 24, 40, kHudDepth + 9);
        mask->GetGameObject().SetActive(false);
        bullet->mBulletMaskList.push_back(mask);
    }
    // The row as one area for the name tags, whichever pips show.
    Ref<engine::UISprite> band = AddSprite(Child(go, "BulletBand"), "", 250, 44, kHudDepth + 7);
    // Fully transparent: the band lends its rectangle to the area list without being seen.
    band->SetAlpha(0.0f);
    areas.push_back(band);
    return bullet;
}

Ref<hud::UIHpBar> AddHpBar(const Ref<GameObject>& parent, std::string name, glm::vec3 at, int width, int height,
                           int depth) {
    Ref<GameObject> go = Child(parent, std::move(name), at);
    Ref<hud::UIHpBar> bar = go->AddComponent<hud::UIHpBar>();
    bar->mBack = AddSprite(go, "hp_back", width, height, depth);
    // The fill is 4 units lower than the backing, leaving a rim of 2 above and below: an 18-unit
    // bar gets a fill of 14, an 8-unit bar one of 4. A height of 4 or less would leave no fill.
    bar->mFill = AddSprite(Child(go, "Fill"), "hp_fill", width, height - 4, depth + 1);
    // Starts full, so the bar shows a sensible state before the first health report.
    bar->SetDisplay(rules::kMaxHP, rules::kMaxHP);
    return bar;
}

// The player's health, left of the ammunition row.
Ref<hud::UIHpBar> AddOwnHp(const Ref<GameObject>& parent, std::vector<Ref<engine::UIWidget>>& areas) {
    Ref<GameObject> go = Child(parent, "Hp");
    Anchor(go, {.side = Side::Bottom, .offset = {-220, 40}});
    Ref<hud::UIHpBar> bar = AddHpBar(go, "HpBar", {}, 160, 18, kHudDepth + 8);
    // The backing stands for the whole bar, because the fill lies within it.
    areas.push_back(bar->mBack);
    return bar;
}

Ref<hud::UIKillFeed> AddKillFeed(const Ref<GameObject>& parent, std::vector<Ref<engine::UIWidget>>& areas) {
    Ref<GameObject> go = Child(parent, "KillFeed", {0, 230, 0});
    // In portrait the feed drops to 270 below the top edge to clear the rank board, whose centre
    // hangs 120 below that edge and whose height of 230 takes it down to about 235.
    Anchor(go, {.side = Side::Top, .offset = {0, -90}}, Placement{.side = Side::Top, .offset = {0, -270}});
    Ref<hud::UIKillFeed> feed = go->AddComponent<hud::UIKillFeed>();
    for (std::size_t i = 0; i < hud::UIKillFeed::kLines; ++i) {
        // Lines stack downwards, 26 units apart: 0, -26, -52 and so on. They start hidden and
        // empty, and each is listed as an area of its own.
        Ref<engine::UILabel> line = AddLabel(Child(go, "KillFeedLine" + std::to_string(i),
                                                   {0, -26.0f * static_cast<float>(i), 0}),
                                             "", kHudDepth + 3, 420, 20);
        line->GetGameObject().SetActive(false);
        feed->mLines.push_back(line);
        areas.push_back(line);
    }
    return feed;
}

Ref<hud::UIWifi> AddWifi(const Ref<GameObject>& parent, std::vector<Ref<engine::UIWidget>>& areas) {
    Ref<GameObject> go = Child(parent, "Wifi", {470, 290, 0});
    Anchor(go, {.side = Side::TopRight, .offset = {-98, -30}});
    Ref<hud::UIWifi> wifi = go->AddComponent<hud::UIWifi>();
    // The watch shares the indicator's object and is given the component before its sprite and
    // label are filled in below.
    go->AddComponent<hud::UILinkWatch>()->mWifi = wifi;
    wifi->mNetStatus = AddSprite(Child(go, "NetStatus", {-50, 0, 0}), "wifi_0", 32, 32, kHudDepth + 3);
    wifi->mPingText = AddLabel(Child(go, "PingText", {20, 0, 0}), "", kHudDepth + 3, 90, 20);
    areas.push_back(wifi->mNetStatus);
    areas.push_back(wifi->mPingText);
    return wifi;
}

void AddFpsCounter(const Ref<GameObject>& parent, std::vector<Ref<engine::UIWidget>>& areas) {
    Ref<GameObject> go = Child(parent, "FPSCounter", {470, 260, 0});
    Anchor(go, {.side = Side::TopRight, .offset = {-98, -60}});
    // The label goes on the counter's own object, and the counter is handed no other reference to
    // it, so the two belong together.
    areas.push_back(AddLabel(go, "", kHudDepth + 3, 90, 20));
    go->AddComponent<hud::UIFPSCounter>();
    // Says what the two numbers are: frames and physics steps per second.
    AddLabel(Child(go, "FPSCaption", {-55, 0, 0}), framework::Caption(VkGame::KEY_FPS_CAPTION), kHudDepth + 3, 50, 20);
}

// Returns the panel object, not the component on it, since that is what the HUD keeps in mReLogin.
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

Ref<hud::UIBattleMenu> AddMenu(const Ref<GameObject>& parent, const Ref<GameObject>& hudObject,
                               const Ref<hud::UIBattle>& hud) {
    Ref<GameObject> panel = Child(parent, "BattleMenu");
    AddBackdrop(panel, 460, 300, 90);
    // The menu component sits on the HUD's object, not on its own panel, so it stays active while
    // the panel is switched off.
    Ref<hud::UIBattleMenu> menu = hudObject->AddComponent<hud::UIBattleMenu>();
    menu->mPanel = panel;
    menu->mHud = hud;
    hud::UIBattleMenu* raw = menu.Get();
    AddLabel(Child(panel, "Title", {0, 100, 0}), framework::Caption(VkGame::KEY_MENU_TITLE), 91, 400, 30);
    Ref<GameObject> back = AddButton(panel, hud::UIBattleMenu::kBackButton, {0, 20, 0}, 360, 64,
                                     framework::Caption(VkGame::KEY_MENU_BACK), 92, [raw] { raw->OnBack(); });
    // Both keys go back to the battle. No key is bound to the leave button, so a stray key press
    // on this panel does not end the match.
    ui::AddShortcut(back, engine::KeyCode::Escape);
    ui::AddShortcut(back, engine::KeyCode::Return);
    AddButton(panel, hud::UIBattleMenu::kLeaveButton, {0, -75, 0}, 360, 64, framework::Caption(VkGame::KEY_MENU_LEAVE),
              92, [raw] { raw->OnLeave(); });
    panel->SetActive(false);
    return menu;
}

Ref<hud::UIHitIndicator> AddHitIndicator(const Ref<GameObject>& root) {
    Ref<GameObject> go = Child(root, "HitIndicator");
    Ref<hud::UIHitIndicator> hit = go->AddComponent<hud::UIHitIndicator>();
    // Needs the UIRoot component to be on the root object already; the same holds for the threat
    // markers.
    hit->mRoot = root->GetComponent<engine::UIRoot>();
    for (int e = 0; e < hud::UIHitIndicator::kEdges; ++e) {
        Ref<engine::UISprite> edge =
            AddSprite(Child(go, std::string("HitEdge_") + hud::UIHitIndicator::kEdgeNames[e]), "hit_edge", 10, 10, 0);
        edge->GetGameObject().SetActive(false);
        // Slot e holds the edge named by kEdgeNames[e], so array and names have to keep the same
        // order.
        hit->mEdges[static_cast<std::size_t>(e)] = edge;
    }
    return hit;
}

Ref<hud::UIThreatMarkers> AddThreatMarkers(const Ref<GameObject>& root) {
    Ref<GameObject> go = Child(root, "ThreatMarkers");
    Ref<hud::UIThreatMarkers> threats = go->AddComponent<hud::UIThreatMarkers>();
    threats->mRoot = root->GetComponent<engine::UIRoot>();
    // One for each other tank of a full match of ten.
    for (int i = 0; i < 9; ++i) {
        Ref<engine::UISprite> arrow = AddSprite(Child(go, "Threat" + std::to_string(i)), "threat_arrow", 34, 26, 1);
        arrow->GetGameObject().SetActive(false);
        threats->mArrows.push_back(arrow);
    }
    return threats;
}

// The sticks' resting areas share the bottom of the screen: 500 units each
// on a landscape screen, half its width each on a portrait one.
class StickLayout : public engine::Behaviour {
public:
    // Both sticks have to be set before Start runs: Apply marks the layout as done even if a stick
    // is empty, and would not return to it until the orientation changes.
    Ref<movement::Joystick> mLeft;
    Ref<movement::Joystick> mRight;

protected:
    void Start() override { Apply(); }
    // Checked every frame because the window can change shape during a battle; while the
    // orientation stays the same, Apply returns at once.
    void LateUpdate() override { Apply(); }
    void OnDestroy() override {
        mLeft.Reset();
        mRight.Reset();
    }

private:
    void Apply() {
        // Aspect is width over height: 720 x 1280 gives about 0.56 and counts as portrait, 1280 x
        // 720 gives about 1.78 and counts as landscape. An exact square is landscape.
        const bool portrait = engine::Screen::Aspect() < 1.0f;
        // mApplied lets the first call through. Without it a landscape screen would match
        // mPortrait's initial false and the areas would never be set.
        if (portrait == mPortrait && mApplied) return;
        mPortrait = portrait;
        mApplied = true;
        const glm::vec2 area = portrait ? glm::vec2{320.0f, 400.0f} : glm::vec2{500.0f, 400.0f};
        if (mLeft) mLeft->SetRestingArea(area);
        if (mRight) mRight->SetRestingArea(area);
    }

    bool mPortrait = false;
    bool mApplied = false;
};

}  // namespace

engine::PrefabPtr HeadNamePrefab() {
    // The static keeps a single prefab, built on the first call and shared by later ones.
    static const engine::PrefabPtr prefab = engine::Prefab::Create("HeadName", [] {
        Ref<GameObject> go = GameObject::Create("HeadName");
        Ref<hud::UIName> tag = go->AddComponent<hud::UIName>();
        // Under everything else of the screen.
        tag->mName = AddLabel(Child(go, "Name"), "", -1, 160, 18);
        // The bar's backing is at -3 and its fill at -2, so with the name at -1 the whole tag
        // stays below depth 0, where the hit edges begin.
        tag->mHp = AddHpBar(go, "HpBar", {0, -16, 0}, 60, 8, -3);
        return go;
    });
    return prefab;
}

void SetShowFps(bool show) { ShowFps() = show; }

void BuildUIBattleScene() {
    Ref<engine::Camera> camera;
    // Also fills in the camera, which the HUD receives below as its overlay camera.
    Ref<GameObject> root = ui::AddUiRoot("UIBattleRoot", &camera);

    Ref<GameObject> hudObject = Child(root, "UIBattle");
    Ref<hud::UIBattle> hud = hudObject->AddComponent<hud::UIBattle>();
    hud->mOverlayCamera = camera;
    hud->mHeadName = HeadNamePrefab();
    // Tags go under everything else of the screen.
    hud->mRoot = Child(root, "HeadNameRoot");
    hud->mHitIndicator = AddHitIndicator(root);
    hud->mThreats = AddThreatMarkers(root);
    // A reference, not a copy: what the Add functions append lands directly in the HUD's list.
    std::vector<Ref<engine::UIWidget>>& areas = hud->mHudAreas;
    hud->mRank = AddRank(root, areas);
    hud->mTime = AddTime(root, areas);
    hud->mBullet = AddBullet(root, areas);
    hud->mHp = AddOwnHp(root, areas);
    // Despite the field's name this is the whole UIWifi component; the label is that component's
    // own mPingText.
    hud->mPingText = AddWifi(root, areas);
    hud->mKillFeed = AddKillFeed(root, areas);
    // A developer's readout: only when asked for.
    if (ShowFps()) AddFpsCounter(root, areas);
    // Under the status indicators; one slot for each other tank of a full
    // match of ten.
    Ref<hud::UIRadar> radar =
        hud::BuildRadar(TransformOf(root), {.position = {500, 165, 0}, .radarRadius = 30.0f, .slots = 9});
    Anchor(Ref<GameObject>(&radar->GetGameObject()), {.side = Side::TopRight, .offset = {-68, -155}});
    // Round pieces go into a list of their own, apart from the rectangular areas. If the radar's
    // object has no sprite, nothing is added.
    if (Ref<engine::UISprite> disc = radar->GetGameObject().GetComponent<engine::UISprite>()) {
        hud->mHudDiscs.push_back(disc);
    }
    hud->mReLive = AddReLive(root, hud.Get());
    hud->mMenu = AddMenu(root, hudObject, hud);
    hud->mResult = AddResult(root);
    hud->mReLogin = AddReLogin(root);
    // Has to follow the line that sets mResult, which is dereferenced here.
    hud->mResult->mFeedback = AddEvaluateForm(root);
    // A stick's origin is the lower-left corner of its resting touch area:
    // the left one in the screen's lower-left corner, the right one ending
    // at the lower-right corner (500 x 400 UI units each, landscape; half
    // the width each, portrait). The touch areas carry the names the input
    // scripts press.
    Ref<movement::Joystick> left = movement::BuildJoystick(
        TransformOf(root), {.name = "LeftJoystick", .touchAreaName = "LeftStick", .position = {-568, -320, 0}});
    Ref<movement::Joystick> right = movement::BuildJoystick(
        TransformOf(root), {.name = "RightJoystick", .touchAreaName = "RightStick", .position = {68, -320, 0}});
    Anchor(Ref<GameObject>(&left->GetGameObject()), {.side = Side::BottomLeft});
    // With the origin at the area's lower-left corner, the offset is minus the area's width: -500
    // in landscape, -320 in portrait. These are the widths StickLayout applies, so the two places
    // have to change together.
    Anchor(Ref<GameObject>(&right->GetGameObject()), {.side = Side::BottomRight, .offset = {-500, 0}},
           Placement{.side = Side::BottomRight, .offset = {-320, 0}});
    Ref<StickLayout> sticks = hudObject->AddComponent<StickLayout>();
    sticks->mLeft = left;
    sticks->mRight = right;
    hud->mLeftJoystick = left;
    hud->mRightJoystick = right;
    for (const Ref<movement::Joystick>& stick : {left, right}) {
        // Only the ring counts as a disc, not the much larger touch area. A stick without a ring
        // or a sprite at that path is skipped.
        if (Ref<engine::Transform> ring = stick->GetTransform().Find(movement::Joystick::kBackgroundPath)) {
            if (Ref<engine::UISprite> sprite = ring->GetGameObject().GetComponent<engine::UISprite>()) {
                hud->mHudDiscs.push_back(sprite);
            }
        }
    }

    hudObject->AddComponent<hud::UIDesktopInput>()->mHud = hud;

    Ref<BattleHudLoginLink> link = hudObject->AddComponent<BattleHudLoginLink>();
    link->mHud = hud;

    // Created without a parent, so it stands outside the UI tree, and last, when the HUD's fields
    // have been filled.
    Ref<GameObject> creator = GameObject::Create("PlayerCreateHelper");
    creator->AddComponent<battle::PlayerCreateHelper>();
}

void RegisterUIBattleScene() {
    // The builder runs when the scene is loaded, so the frame counter setting and the feedback
    // address are read at that time, not at registration.
    engine::SceneManager::RegisterScene(std::string(kUIBattleScene), [] { BuildUIBattleScene(); });
}

}  // namespace scenes

#include "hud/ui_battle.h"

#include <glm/common.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_tools.h"
#include "gsproto.pb.h"
#include "hud/compare_rank_item_by_kill.h"
#include "hud/ui_name.h"
#include "net/pb_network_wrapper.h"
#include "world/i_tank_actor.h"
#include "world/stick_events.h"
#include "world/tank_actor_manager.h"

namespace hud {
namespace {

// The HUD of the battle scene that is loaded now; cleared when it goes.
engine::Ref<UIBattle>& Instance() {
    static engine::Ref<UIBattle> instance;
    return instance;
}

}  // namespace

engine::Ref<UIBattle> UIBattle::GetInstanceWithoutCreate() {
    engine::Ref<UIBattle>& instance = Instance();
    // Finds a HUD that is in the scene but has not run Awake yet. A failed search is not
    // remembered, so the next call searches again and may also return null.
    if (!instance) instance = engine::Object::FindObjectOfType<UIBattle>();
    return instance;
}

void UIBattle::Awake() {
    // Registered from Awake, not Start, so tanks that start in the same
    // frame as the HUD already reach it.
    Instance() = engine::Ref<UIBattle>(this);
    world::BattleHud::Register(engine::Ref<engine::Component>(this), this);
}

void UIBattle::Start() {
    mGameOver = false;
    GetCustomCharacterController();
    AttachSticks(true);
}

void UIBattle::OnDestroy() {
    AttachSticks(false);
    mCustomCharacterController.Reset();
    world::BattleHud::Unregister(this);
    if (Instance().Get() == this) Instance().Reset();
    mGameOver = false;
    mRank.Reset();
    mTime.Reset();
    mReLive.Reset();
    mResult.Reset();
    mBullet.Reset();
    mOverlayCamera.Reset();
    mHeadName.reset();
    mRoot.Reset();
    mReLogin.Reset();
    mLeftJoystick.Reset();
    mRightJoystick.Reset();
    mPingText.Reset();
    mKillFeed.Reset();
    mHp.Reset();
    mHitIndicator.Reset();
    mThreats.Reset();
    mMenu.Reset();
    mHudAreas.clear();
    mHudDiscs.clear();
}

std::vector<world::RankItemPtr> UIBattle::SortedRankItems() const {
    std::vector<world::RankItemPtr> list;
    list.reserve(mRankItemDic.size());
    for (const auto& [handle, item] : mRankItemDic) list.push_back(item);
    SortRankItems(list);
    return list;
}

void UIBattle::AddPlayInfo(const world::RankItemPtr& rankItem) {
    if (!rankItem) return;
    mRankItemDic[rankItem->mHandleID] = rankItem;
    const std::vector<world::RankItemPtr> list = SortedRankItems();
    if (mRank) mRank->SetDisplay(list);
    const std::vector<int> places = PlacesOf(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i]->mIsLocal) continue;
        list[i]->mRankIndex = places[i];
        if (mRank) mRank->SetSelfDisplay(list[i]);
        break;
    }
}

void UIBattle::OpenResult(const world::RankItemPtr& rankItem) {
    mGameOver = true;
    ShowBullet(false);
    ReleaseInput();
    if (mMenu) mMenu->Close();
    // The result stands alone: a countdown still open goes with the rest.
    if (mReLive) mReLive->CloseRePlay();
    if (mRank) mRank->GetGameObject().SetActive(false);
    if (mTime) mTime->GetGameObject().SetActive(false);
    if (mThreats) mThreats->GetGameObject().SetActive(false);
    if (mResult) mResult->OpenResult(rankItem);
    ShowStanding(rankItem);
}

void UIBattle::ShowStanding(const world::RankItemPtr& result) {
    if (!result || !mResult) return;
    // The server's counts are the last word on the player's own score.
    std::vector<world::RankItemPtr> list;
    list.reserve(mRankItemDic.size());
    for (const auto& [handle, item] : mRankItemDic) {
        if (!item) continue;
        if (item->mIsLocal) {
            auto own = std::make_shared<world::RankItem>(*item);
            own->mRankKill = result->mRankKill;
            own->mDeathCount = result->mDeathCount;
            list.push_back(std::move(own));
        } else {
            list.push_back(item);
        }
    }
    SortRankItems(list);
    const std::vector<int> places = PlacesOf(list);
    // Every player in first place is a winner; the server's rank 1 makes
    // the player one whatever this client counted.
    std::string winners;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const bool first = places[i] == 1 || (list[i]->mIsLocal && result->mRankIndex == 1);
        if (!first || list[i]->mRankName.empty()) continue;
        if (!winners.empty()) winners += ", ";
        winners += list[i]->mRankName;
    }
    const int players = std::max(static_cast<int>(list.size()), result->mRankIndex);
    mResult->ShowStanding(result->mRankIndex, players, winners);
}

void UIBattle::SetHp(int hp, int maxHp) {
    if (mHp) mHp->SetDisplay(hp, maxHp);
}

void UIBattle::OnOwnTankHit(glm::vec3 towardShooter) {
    if (!mHitIndicator) return;
    glm::vec2 onScreen{0.0f};
    engine::Ref<world::ITankActor> local = world::TankActorManager::GetLocalPlayer();
    engine::Ref<engine::Camera> view = world::BattleViewCamera();
    if (local && view && (towardShooter.x != 0.0f || towardShooter.z != 0.0f)) {
        const glm::vec3 at = local->GetTransform().Position();
        const glm::vec3 a = view->WorldToScreenPoint(at);
        const glm::vec3 b = view->WorldToScreenPoint(at + towardShooter * 4.0f);
        if (a.z > 0.0f && b.z > 0.0f) onScreen = {b.x - a.x, b.y - a.y};
        else onScreen = {towardShooter.x, towardShooter.z};
    }
    mHitIndicator->Show(onScreen);
}

namespace {

struct Box {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
};

Box BoxOf(const engine::UIWidget& w) {
    const std::array<glm::vec3, 4> c = w.WorldCorners();
    Box b{{c[0].x, c[0].y}, {c[0].x, c[0].y}};
    for (const glm::vec3& p : c) {
        b.min = glm::min(b.min, glm::vec2(p.x, p.y));
        b.max = glm::max(b.max, glm::vec2(p.x, p.y));
    }
    return b;
}

bool Overlap(const Box& a, const Box& b) {
    return a.min.x < b.max.x && a.max.x > b.min.x && a.min.y < b.max.y && a.max.y > b.min.y;
}

// A round widget is the disc inside its box.
bool OverlapDisc(const Box& a, const Box& disc) {
    const glm::vec2 centre = (disc.min + disc.max) * 0.5f;
    const float radius = std::min(disc.max.x - disc.min.x, disc.max.y - disc.min.y) * 0.5f;
    const glm::vec2 nearest = glm::clamp(centre, a.min, a.max);
    const glm::vec2 d = nearest - centre;
    return d.x * d.x + d.y * d.y < radius * radius;
}

// About how wide a line of text is drawn, in units of its font size: the
// HUD has no fonts of its own, and a tag's label box is far wider than most
// names. Wide (CJK) characters count as one em, the others a little over
// half.
float TextEms(const std::string& text) {
    float ems = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ems += n >= 3 ? 1.0f : 0.62f;
        i += n;
    }
    return ems;
}

// What a tag shows: its name's box (as wide as the name is drawn), grown
// by its health bar.
Box TagBox(const UIName& tag) {
    Box box = tag.mName ? BoxOf(*tag.mName) : Box{};
    if (tag.mName) {
        const float full = box.max.x - box.min.x;
        const float drawn = std::min(full, TextEms(tag.mName->Text()) * static_cast<float>(tag.mName->FontSize()) *
                                               tag.mName->GetTransform().LossyScale().x);
        const float mid = (box.min.x + box.max.x) * 0.5f;
        box.min.x = mid - drawn * 0.5f;
        box.max.x = mid + drawn * 0.5f;
    }
    if (tag.mHp && tag.mHp->mBack) {
        const Box bar = BoxOf(*tag.mHp->mBack);
        box.min = glm::min(box.min, bar.min);
        box.max = glm::max(box.max, bar.max);
    }
    return box;
}

}  // namespace

bool UIBattle::CoversHud(const engine::GameObject& tag) const {
    const engine::Ref<UIName> name = tag.GetComponent<UIName>();
    if (!name || !name->mName) return false;
    const Box box = TagBox(*name);
    for (const engine::Ref<engine::UIWidget>& area : mHudAreas) {
        if (!area || !area->GetGameObject().ActiveInHierarchy()) continue;
        if (Overlap(box, BoxOf(*area))) return true;
    }
    for (const engine::Ref<engine::UIWidget>& disc : mHudDiscs) {
        if (!disc || !disc->GetGameObject().ActiveInHierarchy()) continue;
        if (OverlapDisc(box, BoxOf(*disc))) return true;
    }
    return false;
}

bool UIBattle::ModalOpen() const {
    if (mMenu && mMenu->IsOpen()) return true;
    if (mResult && mResult->IsShown()) return true;
    return mReLogin && mReLogin->ActiveInHierarchy();
}

void UIBattle::ReleaseInput() {
    if (!GetCustomCharacterController()) return;
    mCustomCharacterController->SetTankMoveEnd();
    if (engine::Ref<world::ITankActor> local = world::TankActorManager::GetLocalPlayer()) local->HideAim();
}

void UIBattle::StartTime(int iTime) {
    if (mGameOver) return;
    if (mTime) mTime->StartTime(iTime);
}

void UIBattle::OpenRePlay(int iReLiveTime) {
    if (mGameOver) return;
    if (mReLive) mReLive->OpenRePlay(iReLiveTime);
}

void UIBattle::CloseRePlay() {
    // A revive after the result (the server brings everyone back) shows
    // nothing of the battle again.
    if (mGameOver) return;
    ShowBullet(true);
    if (mReLive) mReLive->CloseRePlay();
}

void UIBattle::CloseBullet() { ShowBullet(false); }

void UIBattle::SetBulletCount(int iCurBullet, int iMaxBullet) {
    if (mBullet) mBullet->SetDisplay(iCurBullet, iMaxBullet);
}

engine::Ref<engine::GameObject> UIBattle::CreateHeadName(const glm::vec3& pos, const std::string& name) {
    if (!mOverlayCamera || !mRoot || !mHeadName) return {};
    // The depth of the tank's screen point says nothing about the UI plane.
    const glm::vec3 world = mOverlayCamera->ScreenToWorldPoint({pos.x, pos.y, 0.0f});
    engine::Ref<engine::GameObject> tag = engine::UITools::AddChild(mRoot, mHeadName);
    if (!tag) return {};
    // Kept inactive while it is moved, so it does not appear at its initial position first.
    // Without a UIName component the tag is still returned, just with no name set.
    tag->SetActive(false);
    tag->GetTransform().SetPosition(world);
    tag->SetActive(true);
    if (engine::Ref<UIName> label = tag->GetComponent<UIName>()) label->SetDisplay(name);
    return tag;
}

engine::Ref<engine::Camera> UIBattle::GetOverlayCamera() { return mOverlayCamera; }

void UIBattle::AddKillFeed(const std::string& killer, const std::string& victim) {
    if (mKillFeed) mKillFeed->AddKill(killer, victim);
}

void UIBattle::OpenReLogin() {
    // Asks the result panel, not mGameOver, so when there is no such panel the prompt can still
    // open after the battle has ended.
    if (mResult && mResult->IsShown()) return;
    if (mReLogin) mReLogin->SetActive(true);
}

void UIBattle::HandlePingEvent(float fPing) {
    if (!mPingText) return;
    // In float, as the delay was measured: 0.042 s shows as 42 ms.
    const float ms = std::trunc(fPing * 1000.0f);
    // A measured delay is finite and small; anything else is shown clamped
    // rather than converted with undefined results.
    int iDelay = 0;
    if (std::isfinite(ms)) {
        // 2147483520 is the largest float below 2^31; the next one is 2147483648, which no longer
        // fits an int. NaN and infinity do not get this far and show as 0.
        iDelay = ms >= 2147483520.0f ? std::numeric_limits<int>::max()
                 : ms <= -2147483520.0f ? std::numeric_limits<int>::min()
                                         : static_cast<int>(ms);
    }
    mPingText->SetDisplay(iDelay);
}

void UIBattle::ShowInput(bool bShow) {
    if (mLeftJoystick) mLeftJoystick->GetGameObject().SetActive(bShow);
    if (mRightJoystick) mRightJoystick->GetGameObject().SetActive(bShow);
}

void UIBattle::OnReplayEvent() {
    if (mGameOver) return;
    // The ammunition row comes back at once, without waiting for a reply to the CMD_RELIVE
    // message.
    ShowBullet(true);
    GSProto::CSMessage msg;
    msg.set_icmd(GSProto::CMD_RELIVE);
    net::PBNetworkWrapper::SendData(msg);
}

void UIBattle::ShowBullet(bool show) {
    if (mBullet) mBullet->GetGameObject().SetActive(show);
    // The health bar beside it goes and comes with it.
    if (mHp) mHp->GetGameObject().SetActive(show);
}

bool UIBattle::GetCustomCharacterController() {
    // The local tank may not exist yet when Start asks for it. Each stick event asks again until
    // it is found, and also once the stored reference tests false.
    if (!mCustomCharacterController) {
        if (engine::Ref<world::ITankActor> local = world::TankActorManager::GetLocalPlayer()) {
            mCustomCharacterController = local->GetComponent<world::ITankMovement>();
        }
    }
    return static_cast<bool>(mCustomCharacterController);
}

// A stick that is absent or offers no StickEvents gives a null reference, and that side is skipped
// without affecting the other. With `attach` false only the removal runs, which is what OnDestroy
// needs.
void UIBattle::AttachSticks(bool attach) {
    // Remove, then add: attached exactly once however often this runs.
    if (engine::Ref<world::StickEvents> left = mLeftJoystick.As<world::StickEvents>()) {
        left->onJoystickMove.Remove(this, &UIBattle::HandleLeftJoystickMove);
        left->onJoystickEnd.Remove(this, &UIBattle::HandleLeftJoystickEnd);
        if (attach) {
            left->onJoystickMove.Add(this, &UIBattle::HandleLeftJoystickMove);
            left->onJoystickEnd.Add(this, &UIBattle::HandleLeftJoystickEnd);
        }
    }
    if (engine::Ref<world::StickEvents> right = mRightJoystick.As<world::StickEvents>()) {
        right->onJoystickMove.Remove(this, &UIBattle::HandleRightJoystickMove);
        right->onJoystickEnd.Remove(this, &UIBattle::HandleRightJoystickEnd);
        if (attach) {
            right->onJoystickMove.Add(this, &UIBattle::HandleRightJoystickMove);
            right->onJoystickEnd.Add(this, &UIBattle::HandleRightJoystickEnd);
        }
    }
}

// A finger already on a stick when a panel opens goes on reporting; the
// panel takes the input, so its moves and its shot are dropped.

void UIBattle::HandleLeftJoystickMove(glm::vec2 pos) {
    if (ModalOpen()) return;
    if (GetCustomCharacterController()) mCustomCharacterController->SetTankMove(pos);
}

void UIBattle::HandleLeftJoystickEnd() {
    if (GetCustomCharacterController()) mCustomCharacterController->SetTankMoveEnd();
}

void UIBattle::HandleRightJoystickMove(glm::vec2 pos) {
    if (ModalOpen() || !GetCustomCharacterController()) return;
    mCustomCharacterController->SetTankAttackMove(pos);
    // The turret follows the aim at once, with the aim line along it; the
    // move that fires sends the same heading (the gun is drawn at -theta).
    if (engine::Ref<world::ITankActor> local = world::TankActorManager::GetLocalPlayer()) {
        if (pos.x != 0.0f || pos.y != 0.0f) local->ShowAim(-std::atan2(pos.y, pos.x));
    }
}

void UIBattle::HandleRightJoystickEnd() {
    if (!GetCustomCharacterController()) return;
    if (engine::Ref<world::ITankActor> local = world::TankActorManager::GetLocalPlayer()) local->HideAim();
    if (ModalOpen()) return;
    mCustomCharacterController->SetTankAttackEnd();
}

}  // namespace hud

/*
 * Runs the battle screen: passes game events on to the widgets and stick input on to the local
 * player's tank. Awake makes the HUD reachable through Instance and world::BattleHud, Start
 * attaches the sticks, and OnDestroy undoes both. Score records come in through AddPlayInfo, which
 * sorts the whole set again and refreshes the board. OpenResult sets mGameOver, and from then on
 * the calls for the timer, the countdown and the revive return early. Widgets are optional, so
 * each is tested before it is used.
 */
#include "hud/ui_battle.h"

#include <cmath>
#include <limits>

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
    // Must come before the joystick references are reset below: AttachSticks reaches the sticks
    // through them, and without them the handlers would stay registered for a HUD that is gone.
    AttachSticks(false);
    mCustomCharacterController.Reset();
    world::BattleHud::Unregister(this);
    // Cleared only if it still points here, so a newer HUD that has already run its Awake keeps
    // its place.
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
    // Keyed by handle, so a new record for the same tank replaces the old one and adds no second
    // row.
    mRankItemDic[rankItem->mHandleID] = rankItem;
    const std::vector<world::RankItemPtr> list = SortedRankItems();
    if (mRank) mRank->SetDisplay(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i]->mIsLocal) continue;
        // Ranks count from 1: the local record at index 0 gets rank 1. It is set before
        // SetSelfDisplay receives the record. Only the first local record is ranked here; the
        // others keep the mRankIndex they came with.
        list[i]->mRankIndex = static_cast<int>(i) + 1;
        if (mRank) mRank->SetSelfDisplay(list[i]);
        break;
    }
}

void UIBattle::OpenResult(const world::RankItemPtr& rankItem) {
    // From here on this class's own CloseRePlay returns early, and it would show the ammunition
    // row anyway, so the countdown is closed through mReLive below.
    mGameOver = true;
    ShowBullet(false);
    // The result stands alone: a countdown still open goes with the rest.
    if (mReLive) mReLive->CloseRePlay();
    if (mRank) mRank->GetGameObject().SetActive(false);
    if (mTime) mTime->GetGameObject().SetActive(false);
    if (mResult) mResult->OpenResult(rankItem);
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

void UIBattle::HandleLeftJoystickMove(glm::vec2 pos) {
    // Input is dropped while there is no local tank to steer; the other three handlers do the
    // same.
    if (GetCustomCharacterController()) mCustomCharacterController->SetTankMove(pos);
}

void UIBattle::HandleLeftJoystickEnd() {
    if (GetCustomCharacterController()) mCustomCharacterController->SetTankMoveEnd();
}

void UIBattle::HandleRightJoystickMove(glm::vec2 pos) {
    if (GetCustomCharacterController()) mCustomCharacterController->SetTankAttackMove(pos);
}

void UIBattle::HandleRightJoystickEnd() {
    if (GetCustomCharacterController()) mCustomCharacterController->SetTankAttackEnd();
}

}  // namespace hud

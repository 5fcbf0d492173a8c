/*
 * Fills the end-of-match panel from one rank record, keeps the numbers for LastShown, and handles
 * the confirm and feedback buttons.
 */
#include "hud/ui_result.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "world/tank_actor_manager.h"

namespace hud {

void UIResult::OpenResult(const world::RankItemPtr& rankItem) {
    if (!rankItem) return;
    GetGameObject().SetActive(true);
    // Counts come from the server: the difference is taken wide so that
    // extreme values cannot overflow.
    Shown shown{rankItem->mRankKill, rankItem->mDeathCount,
                static_cast<std::int64_t>(rankItem->mRankKill) - rankItem->mDeathCount, rankItem->mRankIndex};
    if (mKillLabel) mKillLabel->SetText(std::to_string(shown.kills));
    if (mDeathLabel) mDeathLabel->SetText(std::to_string(shown.deaths));
    // Kills minus deaths, not a ratio: 3 kills and 5 deaths show -2.
    if (mHitRateLabel) mHitRateLabel->SetText(std::to_string(shown.diff));
    if (mRankLabel) mRankLabel->SetText(std::to_string(shown.rank));
    // Stored even when labels are unset, so LastShown does not depend on the widgets.
    mShown = shown;
}

void UIResult::OnOkEvent() {
    // The registry is static and not tied to the scene, so it is emptied before the battle scene
    // is replaced.
    world::TankActorManager::Clear();
    engine::SceneManager::LoadScene(kLoginScene, engine::LoadSceneMode::Single);
}

void UIResult::OnFeedback() {
    if (mFeedback) mFeedback->OpenEvaluate();
}

bool UIResult::IsShown() const { return GetGameObject().ActiveInHierarchy(); }

void UIResult::OnDestroy() {
    mKillLabel.Reset();
    mDeathLabel.Reset();
    mHitRateLabel.Reset();
    mRankLabel.Reset();
    mFeedback.Reset();
}

}  // namespace hud

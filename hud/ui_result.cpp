/*
 * Fills the end-of-match panel in two steps. OpenResult activates it and stores the numbers in
 * mShown; ShowStanding then replaces the bare rank with the worded place and adds the winners.
 * Until mShown has been set, ShowStanding does nothing, so the order of the two calls matters.
 */
#include "hud/ui_result.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "framework/caption.h"
#include "world/tank_actor_manager.h"

namespace hud {

void UIResult::OpenResult(const world::RankItemPtr& rankItem) {
    if (!rankItem) return;
    GetGameObject().SetActive(true);
    // Counts come from the server: the difference is taken wide so that
    // extreme values cannot overflow.
    Shown shown;
    shown.kills = rankItem->mRankKill;
    shown.deaths = rankItem->mDeathCount;
    // Negative when deaths exceed kills: 3 kills and 5 deaths give -2.
    shown.diff = static_cast<std::int64_t>(rankItem->mRankKill) - rankItem->mDeathCount;
    shown.rank = rankItem->mRankIndex;
    if (mKillLabel) mKillLabel->SetText(std::to_string(shown.kills));
    if (mDeathLabel) mDeathLabel->SetText(std::to_string(shown.deaths));
    // Despite its name, this label carries the difference and not a ratio.
    if (mHitRateLabel) mHitRateLabel->SetText(std::to_string(shown.diff));
    if (mRankLabel) mRankLabel->SetText(std::to_string(shown.rank));
    // Wipes the winners of an earlier opening; the fresh `shown` likewise starts with no winner
    // and `of` at 0.
    if (mWinnerLabel) mWinnerLabel->SetText("");
    mShown = shown;
}

std::string UIResult::PlaceText(int place, int players) {
    // Only the first three places have words of their own in the tables;
    // a match has at most ten players.
    const VkGame::enLanguage key = place == 1   ? VkGame::KEY_RESULT_PLACE_1
                                   : place == 2 ? VkGame::KEY_RESULT_PLACE_2
                                   : place == 3 ? VkGame::KEY_RESULT_PLACE_3
                                                : VkGame::KEY_RESULT_PLACE_N;
    // All four texts receive both numbers; place 4 of 5 takes the general one, which has to build
    // its wording from the 4.
    return framework::Caption(key, place, players);
}

void UIResult::ShowStanding(int place, int players, const std::string& winners) {
    if (!mShown) return;
    // Only `of` and `winner` are updated: mShown->rank keeps the record's mRankIndex, even if
    // `place` differs.
    mShown->of = players;
    mShown->winner = winners;
    if (mRankLabel) mRankLabel->SetText(PlaceText(place, players));
    // With no winners the label is blanked, since the caption would otherwise appear without a
    // name.
    if (mWinnerLabel) mWinnerLabel->SetText(winners.empty() ? "" : framework::Caption(VkGame::KEY_RESULT_WINNER, winners));
}

void UIResult::OnOkEvent() {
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
    mWinnerLabel.Reset();
    mFeedback.Reset();
}

}  // namespace hud

#pragma once

// The end-of-match panel: the local player's kills, deaths, kills minus
// deaths and final place among the players ("2nd of 5"), and who won. Its
// confirm button leaves the battle for the login screen; its feedback
// button opens the feedback form when the scene has one.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_label.h"
#include "framework/evaluate_form.h"
#include "world/rank_item.h"

namespace hud {

class UIResult : public engine::Behaviour {
public:
    static constexpr const char* kLoginScene = "UILogin";

    engine::Ref<engine::UILabel> mKillLabel;
    engine::Ref<engine::UILabel> mDeathLabel;
    engine::Ref<engine::UILabel> mHitRateLabel;
    engine::Ref<engine::UILabel> mRankLabel;
    engine::Ref<engine::UILabel> mWinnerLabel;  // may be empty
    engine::Ref<framework::EvaluateForm> mFeedback;  // may be empty

    // The numbers last opened with.
    struct Shown {
        int kills = 0;
        int deaths = 0;
        std::int64_t diff = 0;
        int rank = 0;
        int of = 0;  // players in the match; 0 until the standing is known
        std::string winner;
    };

    // Shows the panel filled from the record; a missing record changes nothing.
    void OpenResult(const world::RankItemPtr& rankItem);
    // The place among `players` (shown "Nth of M" in the player's language)
    // and the names of the winners, comma-separated; after OpenResult.
    void ShowStanding(int place, int players, const std::string& winners);
    // "2nd of 5" in the player's language.
    static std::string PlaceText(int place, int players);
    // Empties the actor registry and loads the login scene in place of all.
    void OnOkEvent();
    void OnFeedback();
    void OnTwitter() {}
    void OnFacebook() {}

    bool IsShown() const;
    const std::optional<Shown>& LastShown() const { return mShown; }

protected:
    void OnDestroy() override;

private:
    std::optional<Shown> mShown;
};

}  // namespace hud

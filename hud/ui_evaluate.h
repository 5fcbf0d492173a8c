#pragma once

// The feedback form: stars, a comment, and a submit that posts the rating,
// the device language's name and the comment to the feedback endpoint as
// an HTTP form. The answer is logged, and the form tells the player how it
// went (thanks, or the error) for a moment before it closes. A build
// without an endpoint sends nothing: the form says feedback is not set up.
//
// The wait for the answer belongs to the form's object: hiding the form
// (cancel) or destroying it (a scene change) ends the wait without a log
// line, while the request itself runs on to its end in the background.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/platform/http_form.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "framework/evaluate_form.h"
#include "hud/ui_evaluate_item.h"

namespace hud {

class UIEvaluate : public framework::EvaluateForm {
public:
    engine::Ref<engine::UIInput> mInput;
    std::vector<engine::Ref<UIEvaluateItem>> mEvaluateItemArray;
    engine::Ref<engine::GameObject> mComment;  // hidden until a star is chosen
    engine::Ref<engine::GameObject> mOK;       // the submit button, likewise
    int mStarCnt = 0;                          // 0-based index of the chosen star
    // Where the form is posted; the scene sets the build's address. Empty:
    // feedback is not set up.
    std::string mPostUrl;
    // Shows the outcome in place of the comment area; may be empty.
    engine::Ref<engine::UILabel> mMessage;

    // How long the outcome shows before the form closes, seconds.
    static constexpr float kOutcomeSeconds = 2.0f;

    void OpenEvaluate() override;
    void OnSumbitEvent();
    void OnCancel();

    bool IsOpen() const { return GetGameObject().ActiveInHierarchy(); }
    int FilledStars() const;
    bool IsSubmitShown() const { return mOK && mOK->ActiveSelf(); }
    // What the form tells the player now: the thanks, an error or that
    // feedback is not set up; empty while the form asks.
    const std::string& Outcome() const { return mOutcome; }
    bool ShowsThanks() const { return mThanks; }

protected:
    void OnDestroy() override;

private:
    void HandleClickEvent(engine::Ref<engine::GameObject> obj);
    engine::Routine PostSend(std::string url, engine::HttpForm form);
    // Shows `text` in place of the comment and submit, then closes.
    engine::Routine ShowOutcome(std::string text, bool thanks);
    void ClearOutcome();

    std::string mOutcome;
    bool mThanks = false;
};

}  // namespace hud

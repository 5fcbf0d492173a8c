#pragma once

// The feedback form: stars, a comment, and a submit that posts the rating,
// the device language's name and the comment to the feedback endpoint as
// an HTTP form. Success and failure alike are only logged, and close the
// form; the player is told nothing.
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
    // Where the form is posted; the scene sets the build's address.
    std::string mPostUrl;

    void OpenEvaluate() override;
    void OnSumbitEvent();
    void OnCancel();

    bool IsOpen() const { return GetGameObject().ActiveInHierarchy(); }
    int FilledStars() const;
    bool IsSubmitShown() const { return mOK && mOK->ActiveSelf(); }

protected:
    void OnDestroy() override;

private:
    void HandleClickEvent(engine::Ref<engine::GameObject> obj);
    engine::Routine PostSend(std::string url, engine::HttpForm form);
};

}  // namespace hud

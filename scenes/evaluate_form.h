#pragma once

// The feedback form as both screens hold it: five stars named "0" to "4",
// the comment field "EvaluateInput" (inside "EvaluateComment"), the submit
// button "EvaluateOK", the cancel button "EvaluateCancel" and the label
// "EvaluateMessage" that tells how a post went. Hidden until opened; drawn
// above everything else of its screen.

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "hud/ui_evaluate.h"

namespace scenes {

// Where both forms post: the build's FEEDBACK_POST_URL unless the app set
// another (its --feedback-url). Empty when neither is set: feedback is not
// set up.
void SetFeedbackPostUrl(std::string url);
std::string FeedbackPostUrl();

engine::Ref<hud::UIEvaluate> AddEvaluateForm(const engine::Ref<engine::GameObject>& parent);

}  // namespace scenes

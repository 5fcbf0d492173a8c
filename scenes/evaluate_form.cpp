/*
 * Builds the feedback form as a hidden child of a screen and wires up its controls.
 * AddEvaluateForm creates the widgets, stores the ones the form works with in the UIEvaluate
 * component's fields and points the button callbacks at that component. The post address is read
 * once, while the form is being built, so SetFeedbackPostUrl has to run before the screen is built
 * to have an effect on it.
 */
#include "scenes/evaluate_form.h"

#include "engine/ui/ui_box_collider.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_input.h"
#include "framework/caption.h"
#include "login/build_system_config.h"
#include "scenes/ui_builder.h"

namespace scenes {

namespace {

using engine::GameObject;
using engine::Ref;

constexpr int kStars = 5;
constexpr int kDepth = 120;

// The string lives in a function-local static and is returned by reference, so the setter and the
// getter below work on the same object, created on first use.
std::string& PostUrlOverride() {
    static std::string url;
    return url;
}

// Stars stand 80 units apart around the centre: index 0 at x = -160, index 2 at 0, index 4 at 160.
// Changing kStars means changing the start value too.
Ref<hud::UIEvaluateItem> AddStar(const Ref<GameObject>& parent, int index) {
    Ref<GameObject> go = ui::Child(parent, std::to_string(index), {-160.0f + 80.0f * index, 80, 0});
    Ref<hud::UIEvaluateItem> star = go->AddComponent<hud::UIEvaluateItem>();
    star->mMask = ui::AddSprite(go, "star_empty", 64, 64, kDepth + 1);
    star->mValue = ui::AddSprite(ui::Child(go, "Value"), "star_full", 52, 52, kDepth + 2);
    star->SetDisplay(false);
    go->AddComponent<engine::UIBoxCollider>();
    hud::UIEvaluateItem* raw = star.Get();
    go->AddComponent<engine::UIButton>()->onClick.Add(go.Get(), [raw] { raw->OnClickEvent(); });
    return star;
}

}  // namespace

void SetFeedbackPostUrl(std::string url) {
    PostUrlOverride() = std::move(url);
}

std::string FeedbackPostUrl() {
    // An empty override counts as unset, so setting "" brings back the build's own address.
    return PostUrlOverride().empty() ? std::string(login::BuildSystemConfig::FEEDBACK_POST_URL)
                                     : PostUrlOverride();
}

Ref<hud::UIEvaluate> AddEvaluateForm(const Ref<GameObject>& parent) {
    Ref<GameObject> go = ui::Child(parent, "Evaluate");
    ui::Anchor(go, {}, framework::VkUIAnchor::Placement{.scale = 0.95f});
    ui::AddDim(go, kDepth);
    ui::AddSprite(go, "panel", 640, 440, kDepth);
    // The panel swallows touches so the screen behind it is not clicked.
    go->AddComponent<engine::UIBoxCollider>();
    Ref<hud::UIEvaluate> form = go->AddComponent<hud::UIEvaluate>();
    hud::UIEvaluate* raw = form.Get();
    form->mPostUrl = FeedbackPostUrl();
    ui::AddLabel(ui::Child(go, "Title", {0, 170, 0}),
                 framework::Caption(VkGame::KEY_EVALUATE_TITLE), kDepth + 1, 400, 32);
    // Pushed in index order, so a star's place in the array matches its object name.
    for (int i = 0; i < kStars; ++i) form->mEvaluateItemArray.push_back(AddStar(go, i));

    Ref<GameObject> comment = ui::Child(go, "EvaluateComment", {0, -20, 0});
    ui::AddLabel(ui::Child(comment, "Caption", {0, 50, 0}),
                 framework::Caption(VkGame::KEY_EVALUATE_COMMENT), kDepth + 1, 400, 20);
    Ref<GameObject> input = ui::Child(comment, "EvaluateInput");
    ui::AddSprite(input, "input", 520, 60, kDepth + 1);
    input->AddComponent<engine::UIBoxCollider>();
    Ref<engine::UIInput> field = input->AddComponent<engine::UIInput>();
    field->SetCharacterLimit(200);
    field->SetLabel(ui::AddLabel(ui::Child(input, "Label"), "", kDepth + 2, 500, 22));
    form->mInput = field;
    form->mComment = comment;
    // How the post went, in place of the comment area.
    Ref<GameObject> message = ui::Child(go, "EvaluateMessage", {0, -20, 0});
    form->mMessage = ui::AddLabel(message, "", kDepth + 1, 560, 24);
    message->SetActive(false);

    form->mOK = ui::AddButton(go, "EvaluateOK", {-120, -150, 0}, 200, 70,
                              framework::Caption(VkGame::KEY_EVALUATE_OK), kDepth + 1,
                              [raw] { raw->OnSumbitEvent(); });
    ui::AddShortcut(form->mOK, engine::KeyCode::Return);
    ui::AddShortcut(ui::AddButton(go, "EvaluateCancel", {120, -150, 0}, 200, 70,
                                  framework::Caption(VkGame::KEY_EVALUATE_CANCEL), kDepth + 1,
                                  [raw] { raw->OnCancel(); }),
                    engine::KeyCode::Escape);
    // As opening leaves it: no star, no comment, no submit.
    comment->SetActive(false);
    form->mOK->SetActive(false);
    // Hiding the root hides the title and stars with it, though they stay active themselves.
    go->SetActive(false);
    return form;
}

}  // namespace scenes

/*
 * Runs a feedback form from opening to posting. Opening resets the widgets and subscribes to the
 * stars; a star click stores its index, fills the row up to it and reveals the comment and submit
 * objects. Submitting starts a coroutine that waits for the post, logs the outcome and hides the
 * form. mStarCnt carries the choice from the click to the submit.
 */
#include "hud/ui_evaluate.h"

#include <algorithm>
#include <charconv>

#include "engine/core/log.h"
#include "engine/platform/http_form_post.h"
#include "framework/loc_manager.h"

namespace hud {

namespace {

constexpr std::string_view kTag = "UIEvaluate";

void Show(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (go) go->SetActive(shown);
}

}  // namespace

void UIEvaluate::OpenEvaluate() {
    Show(mComment, false);
    Show(mOK, false);
    for (const auto& star : mEvaluateItemArray) {
        if (star) star->SetDisplay(false);
    }
    if (mInput) mInput->SetValue("");
    GetGameObject().SetActive(true);
    // Removed first: a form opened again must not take each click twice.
    for (const auto& star : mEvaluateItemArray) {
        if (!star) continue;
        star->onClickStarEvent.Remove(this, &UIEvaluate::HandleClickEvent);
        star->onClickStarEvent.Add(this, &UIEvaluate::HandleClickEvent);
    }
}

void UIEvaluate::HandleClickEvent(engine::Ref<engine::GameObject> obj) {
    if (!obj) return;
    const std::string& name = obj->Name();
    int index = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    // The whole name must be a number: from_chars stops at the first other character, so "3a"
    // leaves end short of the name's end and is refused, and an empty name sets ec. A refused
    // click leaves the earlier choice in place.
    if (ec != std::errc{} || end != name.data() + name.size()) {
        engine::Log::Error(kTag, "Invalid star name|{}", name);
        return;
    }
    mStarCnt = index;
    // Each star is set either way, so a lower choice after a higher one shrinks the row: index 2
    // fills stars 0, 1 and 2 and empties the rest.
    for (size_t i = 0; i < mEvaluateItemArray.size(); ++i) {
        if (mEvaluateItemArray[i])
            mEvaluateItemArray[i]->SetDisplay(static_cast<int>(i) <= mStarCnt);
    }
    Show(mComment, true);
    Show(mOK, true);
}

void UIEvaluate::OnSumbitEvent() {
    const std::string comment = mInput ? mInput->Value() : std::string();
    engine::HttpForm form;
    // The stored index is 0-based and the posted rate 1-based, so index 4 is sent as 5. Widening
    // before the addition keeps it from overflowing an int.
    form.AddField("rate", std::to_string(static_cast<long long>(mStarCnt) + 1));
    form.AddField("lang", framework::LocManager::GetCurLangStr());
    form.AddField("comment", comment);
    StartCoroutine(PostSend(mPostUrl, std::move(form)));
}

void UIEvaluate::OnCancel() {
    GetGameObject().SetActive(false);
}

int UIEvaluate::FilledStars() const {
    int filled = 0;
    for (const auto& star : mEvaluateItemArray) filled += star && star->IsFilled() ? 1 : 0;
    return filled;
}

// Both parameters are taken by value so that the coroutine owns them across its suspensions, after
// OnSumbitEvent and its local form are gone.
engine::Routine UIEvaluate::PostSend(std::string url, engine::HttpForm form) {
    engine::HttpFormPost post(url, form);
    while (!post.IsDone()) co_yield engine::NextFrame{};
    const std::string error = post.Error();
    if (!error.empty()) {
        engine::Log::Error(kTag, "{}", error);
    } else {
        // The answer is the peer's text: kept to one log line.
        std::string answer = post.ResponseText();
        std::replace_if(answer.begin(), answer.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        engine::Log::Info(kTag, "{}", answer);
    }
    GetGameObject().SetActive(false);
}

void UIEvaluate::OnDestroy() {
    for (const auto& star : mEvaluateItemArray) {
        // The stars' events hold a handler bound to this object, so it is taken off while the
        // references still reach them.
        if (star) star->onClickStarEvent.Remove(this, &UIEvaluate::HandleClickEvent);
    }
    mInput.Reset();
    mEvaluateItemArray.clear();
    mComment.Reset();
    mOK.Reset();
}

}  // namespace hud

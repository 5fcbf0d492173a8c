/*
 * Runs the feedback form from opening to closing. Opening resets the widgets and hooks the stars;
 * a star click stores the rating and reveals comment and submit; submitting starts a coroutine
 * that waits for the post and hands its result to a second coroutine, which shows it and closes
 * the form. A non-empty mOutcome marks that last stage and blocks star clicks, so each path that
 * ends the form clears it.
 */
#include "hud/ui_evaluate.h"

#include <algorithm>
#include <charconv>

#include "engine/core/log.h"
#include "engine/platform/http_form_post.h"
#include "framework/caption.h"
#include "framework/loc_manager.h"

namespace hud {

namespace {

constexpr std::string_view kTag = "UIEvaluate";

void Show(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (go) go->SetActive(shown);
}

}  // namespace

void UIEvaluate::OpenEvaluate() {
    // Stopped before the reset, or its delayed close would hide the form just opened.
    StopAllCoroutines();  // an outcome still showing from the last time
    ClearOutcome();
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

// Fills the stars up to the clicked one: an object named "3" sets mStarCnt to 3 and fills indices
// 0 to 3, four stars.
void UIEvaluate::HandleClickEvent(engine::Ref<engine::GameObject> obj) {
    if (!obj || !mOutcome.empty()) return;  // the form is telling how the post went
    const std::string& name = obj->Name();
    int index = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    // The whole name must be a number: "3a" parses as 3 but leaves a rest, so it is refused and
    // the earlier rating stays.
    if (ec != std::errc{} || end != name.data() + name.size()) {
        engine::Log::Error(kTag, "Invalid star name|{}", name);
        return;
    }
    mStarCnt = index;
    for (size_t i = 0; i < mEvaluateItemArray.size(); ++i) {
        if (mEvaluateItemArray[i])
            mEvaluateItemArray[i]->SetDisplay(static_cast<int>(i) <= mStarCnt);
    }
    Show(mComment, true);
    Show(mOK, true);
}

void UIEvaluate::OnSumbitEvent() {
    if (mPostUrl.empty()) {
        // A build without an endpoint: nothing leaves the machine.
        engine::Log::Warning(kTag, "feedback is not set up");
        StartCoroutine(ShowOutcome(framework::Caption(VkGame::KEY_EVALUATE_NOT_SET_UP), false));
        return;
    }
    const std::string comment = mInput ? mInput->Value() : std::string();
    engine::HttpForm form;
    // The index becomes a 1-based rating, so index 3 posts "4"; widening first keeps the addition
    // from overflowing int.
    form.AddField("rate", std::to_string(static_cast<long long>(mStarCnt) + 1));
    form.AddField("lang", framework::LocManager::GetCurLangStr());
    form.AddField("comment", comment);
    StartCoroutine(PostSend(mPostUrl, std::move(form)));
}

void UIEvaluate::OnCancel() {
    GetGameObject().SetActive(false);
    ClearOutcome();
}

int UIEvaluate::FilledStars() const {
    int filled = 0;
    for (const auto& star : mEvaluateItemArray) filled += star && star->IsFilled() ? 1 : 0;
    return filled;
}

// Takes url and form by value, since the coroutine outlives the call that started it.
engine::Routine UIEvaluate::PostSend(std::string url, engine::HttpForm form) {
    engine::HttpFormPost post(url, form);
    while (!post.IsDone()) co_yield engine::NextFrame{};
    // The answer, and an error's reason phrase, are the peer's text: cut short.
    const std::string error = engine::PeerText(post.Error());
    if (!error.empty()) {
        engine::Log::Error(kTag, "{}", error);
        StartCoroutine(ShowOutcome(framework::Caption(VkGame::KEY_EVALUATE_FAILED, engine::PeerText(error, 80)), false));
    } else {
        engine::Log::Info(kTag, "{}", engine::PeerText(post.ResponseText()));
        StartCoroutine(ShowOutcome(framework::Caption(VkGame::KEY_EVALUATE_THANKS), true));
    }
}

engine::Routine UIEvaluate::ShowOutcome(std::string text, bool thanks) {
    // Set before the wait, so star clicks are ignored while the message shows.
    mOutcome = std::move(text);
    mThanks = thanks;
    Show(mComment, false);
    Show(mOK, false);
    if (mMessage) {
        mMessage->SetText(mOutcome);
        mMessage->GetGameObject().SetActive(true);
    }
    co_yield engine::WaitForSeconds{kOutcomeSeconds};
    GetGameObject().SetActive(false);
    ClearOutcome();
}

void UIEvaluate::ClearOutcome() {
    mOutcome.clear();
    mThanks = false;
    if (mMessage) mMessage->GetGameObject().SetActive(false);
}

void UIEvaluate::OnDestroy() {
    for (const auto& star : mEvaluateItemArray) {
        // Unhooked so that a star outliving the form cannot call into a destroyed object.
        if (star) star->onClickStarEvent.Remove(this, &UIEvaluate::HandleClickEvent);
    }
    mInput.Reset();
    mEvaluateItemArray.clear();
    mComment.Reset();
    mOK.Reset();
    mMessage.Reset();
}

}  // namespace hud

/*
 * Keeps the newest deaths in a short queue and mirrors it onto the labels. AddKill pushes at the
 * front and trims the back, and Refresh drops expired entries, then matches entry i to label i.
 * Update repeats this each frame while entries remain, which drives the fade.
 */
#include "hud/ui_kill_feed.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "framework/caption.h"

namespace hud {

void UIKillFeed::AddKill(const std::string& killer, const std::string& victim) {
    std::string text = killer.empty() ? framework::Caption(VkGame::KEY_KILL_FEED_SELF, victim)
                                      : framework::Caption(VkGame::KEY_KILL_FEED, killer, victim);
    mEntries.push_front({std::move(text), engine::Time::GameTime()});
    while (mEntries.size() > kLines) mEntries.pop_back();
    Refresh();
}

// Reads the labels rather than the queue, so it reports what is really displayed.
std::vector<std::string> UIKillFeed::Shown() const {
    std::vector<std::string> out;
    for (const engine::Ref<engine::UILabel>& line : mLines) {
        if (line && line->GetGameObject().ActiveSelf()) out.push_back(line->Text());
    }
    return out;
}

void UIKillFeed::Update() {
    // The Refresh that removes the last entry also hides its label, so an empty queue needs no
    // further work.
    if (!mEntries.empty()) Refresh();
}

void UIKillFeed::Refresh() {
    const double now = engine::Time::GameTime();
    std::erase_if(mEntries, [now](const Entry& e) { return now - e.at >= kShowSeconds + kFadeSeconds; });
    for (std::size_t i = 0; i < mLines.size(); ++i) {
        const engine::Ref<engine::UILabel>& line = mLines[i];
        if (!line) continue;
        if (i >= mEntries.size()) {
            line->GetGameObject().SetActive(false);
            continue;
        }
        const double age = now - mEntries[i].at;
        // Full for 4 s, then linear over 1 s: age 4.25 gives 0.75.
        const double alpha = age <= kShowSeconds ? 1.0 : 1.0 - (age - kShowSeconds) / kFadeSeconds;
        // Set only when it changed: a copy each frame is a heap allocation.
        if (line->Text() != mEntries[i].text) line->SetText(mEntries[i].text);
        line->SetAlpha(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
        line->GetGameObject().SetActive(true);
    }
}

void UIKillFeed::OnDestroy() {
    mLines.clear();
    mEntries.clear();
}

}  // namespace hud

#pragma once

// The kill feed: the last few deaths of the match, newest on top ("Bot 2
// destroyed Ace"), each shown for a few seconds and then faded out.

#include <deque>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_label.h"

namespace hud {

class UIKillFeed : public engine::Behaviour {
public:
    static constexpr std::size_t kLines = 3;
    static constexpr double kShowSeconds = 4.0;
    static constexpr double kFadeSeconds = 1.0;

    // Scene data: one label per line, the top one first.
    std::vector<engine::Ref<engine::UILabel>> mLines;

    // `killer` empty: the tank destroyed itself or nobody is known to have.
    void AddKill(const std::string& killer, const std::string& victim);
    // The lines shown now, top first.
    std::vector<std::string> Shown() const;

protected:
    void Start() override { Refresh(); }
    void Update() override;
    void OnDestroy() override;

private:
    struct Entry {
        std::string text;
        double at;
    };
    void Refresh();

    std::deque<Entry> mEntries;  // newest first
};

}  // namespace hud

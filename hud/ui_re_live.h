#pragma once

// The revive countdown shown while the local tank is dead. It is display
// only: the tank comes back when the server says so, whatever it shows.

#include <string>

#include "engine/core/ref.h"
#include "engine/ui/ui_label.h"
#include "hud/ui_countdown.h"

namespace hud {

class UIReLive : public UICountdown {
public:
    engine::Ref<engine::UILabel> mReLiveLabel;

    // Shows the panel and counts down from iReLiveTime (a negative value
    // counts as 0); the first tick comes at once.
    void OpenRePlay(int iReLiveTime);
    // Hides the panel; a running countdown stops by itself at 0.
    void CloseRePlay();

    bool IsShown() const;
    static std::string CountdownText(int seconds);

protected:
    void OnDestroy() override;

    void ShowText() override;
};

}  // namespace hud

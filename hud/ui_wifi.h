#pragma once

// The network indicator: a sprite for the connection type and signal level
// and a label with the ping time. The colour bands of the label and the
// levels of the sprite have different boundaries (80 ms is green but
// level 2; 150 ms is yellow but level 1).

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/color.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace hud {

class UIWifi : public engine::Behaviour {
public:
    engine::Ref<engine::UISprite> mNetStatus;
    engine::Ref<engine::UILabel> mPingText;

    // Label and sprite, from the delay and the platform's reachability.
    void SetDisplay(int iDelay);
    // The label only.
    void SetPing(int iPing);
    // 3 below 80 ms, 2 below 150 ms, else 1.
    static int GetNetStrength(int iDelay);
    // Green up to 80 ms, yellow up to 150 ms, red above.
    static engine::Color PingColor(int iPing);

    // The link is down: a grey "--" and the lowest level, until the next
    // SetDisplay (an answered ping) shows a delay again.
    void SetDown();
    bool IsDown() const { return mDown; }

protected:
    void OnDestroy() override;

private:
    bool mDown = false;
};

}  // namespace hud

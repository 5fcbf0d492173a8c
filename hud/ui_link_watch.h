#pragma once

// Shows the network indicator as down from the frame a link it saw up is
// lost: its label keeps the last delay otherwise, which would look like a
// live link. The codec says whether the link is up, whichever transport
// carries it.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "hud/ui_wifi.h"

namespace hud {

class UILinkWatch : public engine::Behaviour {
public:
    engine::Ref<UIWifi> mWifi;

protected:
    void Update() override;
    void OnDestroy() override { mWifi.Reset(); }

private:
    bool mSeenUp = false;
};

}  // namespace hud

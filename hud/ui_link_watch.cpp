/*
 * Polls the connection each frame; one that was never up leaves the indicator untouched.
 */
#include "hud/ui_link_watch.h"

#include "net/pb_network_wrapper.h"

namespace hud {

void UILinkWatch::Update() {
    if (!mWifi) return;
    if (net::PBNetworkWrapper::IsConnected()) {
        mSeenUp = true;
    } else if (mSeenUp && !mWifi->IsDown()) {
        mWifi->SetDown();
    }
}

}  // namespace hud

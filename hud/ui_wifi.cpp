/*
 * Shows the link's state through two independent widgets, either of which may be absent.
 * SetDisplay and SetDown refresh both and record in mDown which of them ran last; that flag is set
 * before the widget checks, so IsDown holds even with nothing to draw.
 */
#include "hud/ui_wifi.h"

#include "engine/platform/device.h"

namespace hud {

int UIWifi::GetNetStrength(int iDelay) {
    if (iDelay < 80) return 3;
    if (iDelay < 150) return 2;
    return 1;
}

engine::Color UIWifi::PingColor(int iPing) {
    if (iPing <= 80) return engine::Color::Green();
    if (iPing <= 150) return engine::Color::Yellow();
    return engine::Color::Red();
}

// Leaves mDown alone: called by itself after SetDown, it shows a number while IsDown still returns
// true.
void UIWifi::SetPing(int iPing) {
    if (!mPingText) return;
    mPingText->SetColor(PingColor(iPing));
    mPingText->SetText(std::to_string(iPing) + "ms");
}

void UIWifi::SetDown() {
    mDown = true;
    if (mPingText) {
        mPingText->SetColor(engine::Color::Grey());
        mPingText->SetText("--");
    }
    if (!mNetStatus) return;
    // Asked again here because the device may still have a network when the link is down; the
    // sprite then keeps its connection type at level 1.
    switch (engine::Device::Reachability()) {
    case engine::NetworkReachability::NotReachable: mNetStatus->SetSpriteName("wifi_0"); break;
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork: mNetStatus->SetSpriteName("4g_1"); break;
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork: mNetStatus->SetSpriteName("wifi_1"); break;
    }
}

void UIWifi::SetDisplay(int iDelay) {
    mDown = false;
    SetPing(iDelay);
    if (!mNetStatus) return;
    switch (engine::Device::Reachability()) {
    // Without a network the delay does not affect the sprite.
    case engine::NetworkReachability::NotReachable:
        mNetStatus->SetSpriteName("wifi_0");
        break;
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
        // The level completes the sprite name: 100 ms gives "4g_2" here and "wifi_2" on a local
        // network.
        mNetStatus->SetSpriteName("4g_" + std::to_string(GetNetStrength(iDelay)));
        break;
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
        mNetStatus->SetSpriteName("wifi_" + std::to_string(GetNetStrength(iDelay)));
        break;
    }
}

void UIWifi::OnDestroy() {
    mNetStatus.Reset();
    mPingText.Reset();
}

}  // namespace hud

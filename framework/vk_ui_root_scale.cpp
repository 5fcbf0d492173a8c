/*
 * Turns the screen size into a manual height for the UI root found on or above this object. Start,
 * Update and the size notification all end in Apply, which reads the screen, lets ComputeHeight
 * settle the design fields and then writes the height.
 */
#include "framework/vk_ui_root_scale.h"

#include <cmath>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/render/screen.h"

namespace framework {

VkUIRootScale::~VkUIRootScale() {
    // Covers destruction without a prior OnDestroy, which clears the flag; the subscription was
    // made with a bare this pointer.
    if (mSubscribed) engine::Screen::SizeChanged().Remove(this, &VkUIRootScale::OnScreenSize);
}

int VkUIRootScale::ComputeHeight(int screenWidth, int screenHeight) {
    if (mOverlayCamera && mOverlayCamera->Aspect() < 1.0f) {
        // Swaps only while the fields are still landscape, so repeated calls in portrait do not
        // flip them back.
        if (aspectHeight < aspectWidth) std::swap(aspectHeight, aspectWidth);
    } else {
        aspectHeight = kDesignHeight;
        aspectWidth = kDesignWidth;
    }
    const float design = static_cast<float>(aspectWidth) / static_cast<float>(aspectHeight);
    const float screen = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    // The height at which the full design width just fits. In portrait, 640 x 1136 on a 750 x 1334
    // screen gives floor(640 / 0.5622) = 1138.
    const int fitWidth = static_cast<int>(std::floor(static_cast<float>(aspectWidth) / screen));
    if (!useRealScreen) return design <= screen ? aspectHeight : fitWidth;
    // With useRealScreen set, a 2000 x 1000 screen gives 1136 / 2 = 568 and a 1024 x 768 one gives
    // its own 768.
    return design <= screen ? fitWidth : screenHeight;
}

void VkUIRootScale::Apply() {
    if (!mRoot) FindRoot();
    // Computed even without a root, because the call also updates aspectWidth and aspectHeight.
    const int height = ComputeHeight(engine::Screen::Width(), engine::Screen::Height());
    if (mRoot) mRoot->SetManualHeight(height);
}

void VkUIRootScale::FindRoot() {
    mRoot = GetComponentInParent<engine::UIRoot>();
    if (mRoot) mRoot->SetScalingStyle(engine::UIRoot::Scaling::Constrained);
}

void VkUIRootScale::Awake() {
    engine::Screen::SizeChanged().Add(this, &VkUIRootScale::OnScreenSize);
    mSubscribed = true;
}

void VkUIRootScale::Start() {
    FindRoot();
    mStarted = true;
    Apply();
    if (runOnlyOnce) SetEnabled(false);
}

void VkUIRootScale::Update() { Apply(); }

void VkUIRootScale::OnDestroy() {
    engine::Screen::SizeChanged().Remove(this, &VkUIRootScale::OnScreenSize);
    mSubscribed = false;
    mRoot.Reset();
    mOverlayCamera.Reset();
}

// A change before Start waits for Start, which finds the root first.
void VkUIRootScale::OnScreenSize(int, int) {
    if (mStarted) Apply();
}

}  // namespace framework

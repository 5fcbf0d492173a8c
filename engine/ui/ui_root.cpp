#include "engine/ui/ui_root.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"

namespace engine {

UIRoot::~UIRoot() {
    // Still set only if OnDestroy has not run; the event must not keep a handler on a destroyed
    // root.
    if (mSubscribed) Screen::SizeChanged().Remove(this, &UIRoot::OnScreenSize);
}

void UIRoot::SetScalingStyle(Scaling style) {
    mScalingStyle = style;
    ApplyToCameras();
}

void UIRoot::SetManualHeight(int height) {
    mManualHeight = std::max(height, 1);
    ApplyToCameras();
}

int UIRoot::ActiveHeight() const {
    return mScalingStyle == Scaling::Constrained ? mManualHeight : Screen::Height();
}

glm::vec2 UIRoot::VirtualSize() const {
    const float h = static_cast<float>(ActiveHeight());
    return {h * Screen::Aspect(), h};
}

float UIRoot::PixelSizeAdjustment() const {
    // Constrained to 640 units on a 1080 pixel screen this gives about 0.593; in Flexible style it
    // is 1.
    return static_cast<float>(ActiveHeight()) / static_cast<float>(Screen::Height());
}

void UIRoot::ApplyTo(Camera& camera) const {
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(static_cast<float>(ActiveHeight()) * 0.5f);
}

// Every camera below `go`, inactive ones included.
void UIRoot::CollectBelow(GameObject& go) {
    for (const auto& owned : go.Components()) {
        Component& c = *owned;
        if (c.IsDestroyed()) continue;
        // Camera is final: its type is told without a cast's search
        // through every other component's bases.
        if (typeid(c) == typeid(Camera)) mCameras.emplace_back(&static_cast<Camera&>(c));
    }
    for (Transform* child : go.GetTransform().Children()) CollectBelow(child->GetGameObject());
}

// Runs every frame: the walk below the root (the whole UI) only when the
// tree changed since the last.
void UIRoot::ApplyToCameras() {
    if (mCamerasVersion != detail::TreeVersion()) {
        mCameras.clear();
        CollectBelow(GetGameObject());
        mCamerasVersion = detail::TreeVersion();
    }
    for (const Ref<Camera>& camera : mCameras) {
        if (camera) ApplyTo(*camera);
    }
}

void UIRoot::Awake() {
    Screen::SizeChanged().Add(this, &UIRoot::OnScreenSize);
    mSubscribed = true;
    ApplyToCameras();
}

void UIRoot::Update() { ApplyToCameras(); }

void UIRoot::OnDestroy() {
    Screen::SizeChanged().Remove(this, &UIRoot::OnScreenSize);
    mSubscribed = false;
}

void UIRoot::OnScreenSize(int, int) { ApplyToCameras(); }

}  // namespace engine

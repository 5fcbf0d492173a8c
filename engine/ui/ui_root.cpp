#include "engine/ui/ui_root.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"

namespace engine {

UIRoot::~UIRoot() {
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
    return static_cast<float>(ActiveHeight()) / static_cast<float>(Screen::Height());
}

void UIRoot::ApplyTo(Camera& camera) const {
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(static_cast<float>(ActiveHeight()) * 0.5f);
}

// Every camera below `go`, inactive ones included.
void UIRoot::CollectBelow(GameObject& go) {
    for (const auto& c : go.Components()) {
        if (c->IsDestroyed()) continue;
        if (auto* camera = dynamic_cast<Camera*>(c.get())) mCameras.emplace_back(camera);
    }
    for (Transform* child : go.GetTransform().Children()) CollectBelow(child->GetGameObject());
}

void UIRoot::ApplyToCameras() {
    // The walk casts every component of the tree: it runs when the tree
    // changed, not every frame.
    const std::uint64_t version = GameObject::StructureVersion();
    if (mCamerasVersion != version) {
        mCameras.clear();
        CollectBelow(GetGameObject());
        mCamerasVersion = version;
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
    mCameras.clear();
}

void UIRoot::OnScreenSize(int, int) { ApplyToCameras(); }

}  // namespace engine

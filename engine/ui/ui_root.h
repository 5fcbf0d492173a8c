#pragma once

// The root of a UI tree. It decides the virtual size of the UI: how many
// UI units the screen is tall (the active height) and, from the screen's
// aspect ratio, how many wide. UI units are the world units of the UI's
// orthographic camera (UICamera on an object below the root), which the
// root keeps sized so that the screen shows exactly the virtual size,
// centred on the camera.

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {

class Camera;

class UIRoot : public Behaviour {
public:
    enum class Scaling {
        Flexible,     // one UI unit per screen pixel
        Constrained,  // the screen is ManualHeight() units tall, whatever its pixels
    };

    UIRoot() = default;
    ~UIRoot() override;

    Scaling ScalingStyle() const { return mScalingStyle; }
    void SetScalingStyle(Scaling style);
    int ManualHeight() const { return mManualHeight; }
    // Values below 1 are raised to 1.
    void SetManualHeight(int height);

    // The screen's height in UI units.
    int ActiveHeight() const;
    // The screen's size in UI units.
    glm::vec2 VirtualSize() const;
    // UI units per screen pixel.
    float PixelSizeAdjustment() const;

    // Sizes every camera below the root to the virtual size (orthographic,
    // half height = ActiveHeight() / 2). Runs each frame, on screen size
    // changes and when the settings above change.
    void ApplyToCameras();
    void ApplyTo(Camera& camera) const;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CollectBelow(GameObject& go);
    void OnScreenSize(int width, int height);

    // The cameras below the root, found again when the tree changed.
    std::vector<Ref<Camera>> mCameras;
    std::uint64_t mCamerasVersion = 0;

    Scaling mScalingStyle = Scaling::Flexible;
    int mManualHeight = 640;
    bool mSubscribed = false;
};

}  // namespace engine

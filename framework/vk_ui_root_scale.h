#pragma once

// Keeps the UI root's virtual height such that the 1136 x 640 design
// rectangle always fits the screen: on a screen at least as wide as the
// design the root is the design's height tall, on a narrower one it is
// made taller so the full design width shows. A portrait UI camera swaps
// the design size to portrait first.
//
// Recomputes at start, every frame while enabled and on every screen-size
// notification (also after runOnlyOnce has turned the per-frame update
// off). Ratios are single precision from the integer sizes: 1024 x 768
// gives floor(1136 / 1.3333334f) = 852, where a double division gives 851.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_root.h"

namespace framework {

class VkUIRootScale : public engine::Behaviour {
public:
    static constexpr int kDesignWidth = 1136;
    static constexpr int kDesignHeight = 640;

    // Scene data.
    int aspectHeight = kDesignHeight;
    int aspectWidth = kDesignWidth;
    bool runOnlyOnce = false;
    bool useRealScreen = false;
    engine::Ref<engine::Camera> mOverlayCamera;  // may be empty
    // Found at start on this object or above it.
    engine::Ref<engine::UIRoot> mRoot;

    ~VkUIRootScale() override;

    // The root height the rule gives for this design size and screen; also
    // applies the portrait swap (or the landscape reset) to the fields.
    int ComputeHeight(int screenWidth, int screenHeight);
    // Computes for the current screen and sets the root's manual height.
    void Apply();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnScreenSize(int width, int height);
    void FindRoot();

    bool mSubscribed = false;
    bool mStarted = false;
};

}  // namespace framework

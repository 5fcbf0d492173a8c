#pragma once

// The virtual screen: how many UI units the screen spans when the
// 1136 x 640 design rectangle is fitted to it (the whole design shows, the
// screen's extra length adds UI units), and conversions between screen
// pixels and those units, with two placements that keep a box inside the
// screen next to a point (a tooltip under or over a finger).
//
// Recomputes at creation, every frame and on every screen-size
// notification. Instance is the most recently created one; it tests absent
// once that one is destroyed, and is not handed back to an older one.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"

namespace framework {

class VkUITools : public engine::Behaviour {
public:
    static inline engine::Ref<VkUITools> Instance;

    int aspectHeight = 640;
    int aspectWidth = 1136;
    float m_defaultAspectRatio = 0.0f;
    float m_currentAspectRatio = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    int m_realWidth = 0;
    int m_realHeight = 0;

    // The virtual size in UI units for a design size and the two ratios
    // (design and screen, width / height): the design width with a taller
    // height when the screen is narrower than the design, else the design
    // height with a wider width. Halves round to even.
    static glm::ivec2 FitDesign(int designWidth, int designHeight, float defaultAspectRatio, float currentAspectRatio);

    ~VkUITools() override;

    // Screen pixels to virtual UI units, and back; z is 0.
    glm::vec3 GetScreenPosition(const glm::vec3& vPos) const;
    glm::vec3 SetScreenPosition(const glm::vec3& vPos) const;
    // World positions for the top edge of an iWidth x iHeight box next to
    // the world point vtrPos as `camera` sees it: hanging below it, kept
    // on screen; or above it with a 40-unit gap, below when there is no room.
    glm::vec3 GetDealScreenPositon(const glm::vec3& vtrPos, int iWidth, int iHeight, const engine::Camera& camera) const;
    glm::vec3 GetTouchScreenPositon(const glm::vec3& vtrPos, int iWidth, int iHeight,
                                    const engine::Camera& camera) const;

    // Reads the screen and recomputes the virtual size.
    void Refresh();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnScreenSize(int width, int height);
    glm::vec3 BackToWorld(float x, float y, const engine::Camera& camera) const;

    bool mSubscribed = false;
};

}  // namespace framework

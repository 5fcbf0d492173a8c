/*
 * Maps between screen pixels, virtual UI units and world points. Refresh derives the virtual size
 * from the screen, and the conversions scale by the ratio of the two sizes. The two placement
 * methods project a world point to pixels, clamp a box around it in UI units, and go back through
 * BackToWorld.
 */
#include "framework/vk_ui_tools.h"

#include <cmath>

#include "engine/render/screen.h"

namespace framework {

namespace {

// Follows the current rounding mode; in the default one 2.5 becomes 2 and 3.5 becomes 4.
int Nearest(float v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

glm::ivec2 VkUITools::FitDesign(int designWidth, int designHeight, float defaultAspectRatio,
                                float currentAspectRatio) {
    if (defaultAspectRatio > currentAspectRatio) {
        return {designWidth, Nearest(static_cast<float>(designWidth) / currentAspectRatio)};
    }
    // For a 1920 x 1080 screen, 1.7778 * 640 = 1137.8, so the result is 1138 x 640.
    return {Nearest(currentAspectRatio * static_cast<float>(designHeight)), designHeight};
}

VkUITools::~VkUITools() {
    if (mSubscribed) engine::Screen::SizeChanged().Remove(this, &VkUITools::OnScreenSize);
}

void VkUITools::Refresh() {
    m_width = static_cast<float>(engine::Screen::Width());
    m_height = static_cast<float>(engine::Screen::Height());
    m_defaultAspectRatio = static_cast<float>(aspectWidth) / static_cast<float>(aspectHeight);
    m_currentAspectRatio = m_width / m_height;
    const glm::ivec2 size = FitDesign(aspectWidth, aspectHeight, m_defaultAspectRatio, m_currentAspectRatio);
    m_realWidth = size.x;
    m_realHeight = size.y;
}

glm::vec3 VkUITools::GetScreenPosition(const glm::vec3& vPos) const {
    // On a 1024 x 768 screen the virtual size is 1136 x 852, so pixel (512, 384) becomes (568,
    // 426). Each axis has its own factor because the virtual size is rounded to whole units.
    const float sx = static_cast<float>(m_realWidth) / m_width;
    const float sy = static_cast<float>(m_realHeight) / m_height;
    return {vPos.x * sx, vPos.y * sy, 0.0f};
}

glm::vec3 VkUITools::SetScreenPosition(const glm::vec3& vPos) const {
    const float sx = m_width / static_cast<float>(m_realWidth);
    const float sy = m_height / static_cast<float>(m_realHeight);
    return {vPos.x * sx, vPos.y * sy, 0.0f};
}

glm::vec3 VkUITools::BackToWorld(float x, float y, const engine::Camera& camera) const {
    glm::vec3 world = camera.ScreenToWorldPoint(SetScreenPosition({x, y, 0.0f}));
    // Puts the result on the z = 0 plane whatever depth the camera returned.
    world.z = 0.0f;
    return world;
}

glm::vec3 VkUITools::GetDealScreenPositon(const glm::vec3& vtrPos, int iWidth, int iHeight,
                                          const engine::Camera& camera) const {
    const glm::vec3 p = GetScreenPosition(camera.WorldToScreenPoint(vtrPos));
    const float half = static_cast<float>(iWidth) * 0.5f;
    const float realWidth = static_cast<float>(m_realWidth);
    const float realHeight = static_cast<float>(m_realHeight);
    const float height = static_cast<float>(iHeight);
    float x = p.x;
    // x is the centre of the box and y its top edge. A 200 x 100 box at (50, 60) moves to (100,
    // 100), touching the left and bottom edges. For a box wider than the screen the left test wins
    // and the right side overflows.
    if (p.x - half < 0.0f) {
        x = half;
    } else if (half + p.x > realWidth) {
        x = realWidth - half;
    }
    float y = p.y;
    if (p.y - height < 0.0f) {
        y = height;
    } else if (p.y > realHeight) {
        y = realHeight;
    }
    return BackToWorld(x, y, camera);
}

glm::vec3 VkUITools::GetTouchScreenPositon(const glm::vec3& vtrPos, int iWidth, int iHeight,
                                           const engine::Camera& camera) const {
    const glm::vec3 p = GetScreenPosition(camera.WorldToScreenPoint(vtrPos));
    // Integer halving: a width of 101 gives 50, not 50.5.
    const float half = static_cast<float>(iWidth / 2);
    const float realWidth = static_cast<float>(m_realWidth);
    const float realHeight = static_cast<float>(m_realHeight);
    const float height = static_cast<float>(iHeight);
    auto clampY = [&](float v) {
        if (v < height) return height;
        if (v > realHeight) return realHeight;
        return v;
    };
    float x = p.x;
    if (p.x < half) {
        x = half;
    } else if (p.x > realWidth - half) {
        x = realWidth - half;
    }
    // A 100-tall box at y 300 gets its top at 440 and so spans 340 to 440. At y 800 on an 852-high
    // screen the top is cut from 940 to 852, the box would span 752 to 852, and the next step
    // lowers its top to 760.
    const float top = clampY(p.y + static_cast<float>(iHeight + 40));
    // The box would cover the point: hang it below instead.
    const float y = (p.y > top - height && p.y < top) ? p.y - 40.0f : top;
    // Clamped again because the lowered top can be less than the box height: an 800-tall box at y
    // 500 on an 852-high screen asks for 460 and ends at 800, over the point.
    return BackToWorld(x, clampY(y), camera);
}

void VkUITools::Awake() {
    Instance = engine::Ref<VkUITools>(this);
    // The conversions divide by the screen or virtual size, which are 0 until this has run.
    Refresh();
    engine::Screen::SizeChanged().Add(this, &VkUITools::OnScreenSize);
    mSubscribed = true;
}

// Polling also picks up changes to aspectWidth and aspectHeight, which raise no notification.
void VkUITools::Update() { Refresh(); }

void VkUITools::OnDestroy() {
    engine::Screen::SizeChanged().Remove(this, &VkUITools::OnScreenSize);
    mSubscribed = false;
}

void VkUITools::OnScreenSize(int, int) { Refresh(); }

}  // namespace framework

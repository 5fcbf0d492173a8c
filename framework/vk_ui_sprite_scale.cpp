/*
 * Stretches a sprite over the virtual screen in two steps: ReadScreen caches the screen size and
 * both ratios, and ComputeSize turns the cached ratios into a sprite size. Update runs only the
 * second step, so the ratios change at Awake, Start and size notifications, while the sprite is
 * written every frame.
 */
#include "framework/vk_ui_sprite_scale.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/screen.h"
#include "framework/vk_ui_tools.h"

namespace framework {

VkUISpriteScale::~VkUISpriteScale() {
    if (mSubscribed) engine::Screen::SizeChanged().Remove(this, &VkUISpriteScale::OnScreenSize);
}

void VkUISpriteScale::ReadScreen() {
    m_width = static_cast<float>(engine::Screen::Width());
    m_height = static_cast<float>(engine::Screen::Height());
    // The root scale's fields are read live: with the default design they are 640 x 1136 once its
    // ComputeHeight has run for a portrait camera.
    const int designWidth = m_rootScaleScript ? m_rootScaleScript->aspectWidth : aspectWidth;
    const int designHeight = m_rootScaleScript ? m_rootScaleScript->aspectHeight : aspectHeight;
    m_defaultAspectRatio = static_cast<float>(designWidth) / static_cast<float>(designHeight);
    m_currentAspectRatio = m_width / m_height;
}

void VkUISpriteScale::ComputeSize() {
    if (!m_sprite) {
        engine::Log::Error("VkUISpriteScale", "{}", kNoSpriteError);
        return;
    }
    // With the default fields, a 1024 x 768 screen has ratio 1.333 against 1.775, so the sprite
    // becomes 1136 x 852.
    const glm::ivec2 size = VkUITools::FitDesign(aspectWidth, aspectHeight, m_defaultAspectRatio, m_currentAspectRatio);
    if (modifyHeight) {
        if (modifyWidth) m_sprite->SetWidth(size.x);
        m_sprite->SetHeight(size.y);
    } else if (modifyWidth) {
        m_sprite->SetWidth(size.x);
    }
}

void VkUISpriteScale::Awake() {
    // The sprite is looked up only here; one added to the object later is not picked up by itself.
    m_sprite = GetComponent<engine::UISprite>();
    ReadScreen();
    engine::Screen::SizeChanged().Add(this, &VkUISpriteScale::OnScreenSize);
    mSubscribed = true;
}

// Again at start: a scene sets its fields after adding the component.
void VkUISpriteScale::Start() { ReadScreen(); }

void VkUISpriteScale::Update() { ComputeSize(); }

void VkUISpriteScale::OnDestroy() {
    engine::Screen::SizeChanged().Remove(this, &VkUISpriteScale::OnScreenSize);
    mSubscribed = false;
    m_sprite.Reset();
    m_rootScaleScript.Reset();
}

void VkUISpriteScale::OnScreenSize(int, int) {
    // Must come first, since ComputeSize works from the cached ratios.
    ReadScreen();
    ComputeSize();
}

}  // namespace framework

#pragma once

// Sizes the sprite on its object to the virtual screen (see VkUITools):
// its width, its height or both, for a background that must fill the
// screen whatever its aspect ratio. Recomputes every frame and on every
// screen-size notification; without a sprite it logs an error each time
// and changes nothing.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_sprite.h"
#include "framework/vk_ui_root_scale.h"

namespace framework {

class VkUISpriteScale : public engine::Behaviour {
public:
    static constexpr const char* kNoSpriteError = "请使用这个脚本的相关人挂载Sprite控件!";

    // Scene data. With a root scale set, its design size gives the design
    // ratio; the size itself always comes from aspectWidth and aspectHeight.
    engine::Ref<VkUIRootScale> m_rootScaleScript;
    int aspectWidth = 1136;
    int aspectHeight = 640;
    bool modifyHeight = true;
    bool modifyWidth = true;

    engine::Ref<engine::UISprite> m_sprite;
    float m_defaultAspectRatio = 0.0f;
    float m_currentAspectRatio = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;

    ~VkUISpriteScale() override;

    void ReadScreen();
    void ComputeSize();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnScreenSize(int width, int height);

    bool mSubscribed = false;
};

}  // namespace framework

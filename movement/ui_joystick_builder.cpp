/*
 * Assembles the objects of a joystick and hands back its component with the layout copied in. The
 * frame widget goes on the same object as the joystick, because UIJoystick::Start looks it up
 * there, while the two sprites sit on child objects that the joystick reaches through bg and
 * thumb.
 */
#include "movement/ui_joystick_builder.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_box_collider.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"

namespace movement {

namespace {

engine::Ref<engine::UISprite> Sprite(const engine::Ref<engine::GameObject>& go, const std::string& sprite, int size,
                                     int depth) {
    engine::Ref<engine::UISprite> s = go->AddComponent<engine::UISprite>();
    s->SetSpriteName(sprite);
    s->SetDimensions(size, size);
    s->SetDepth(depth);
    return s;
}

}  // namespace

engine::Ref<UIJoystick> BuildUIJoystick(const engine::Ref<engine::Transform>& parent, const UIJoystickLayout& layout) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(layout.name, parent);
    go->GetTransform().SetLocalPosition(layout.position);
    // The frame draws nothing itself: the joystick sizes it, the touch box
    // follows it, and its opacity fades the sprites below it.
    engine::Ref<engine::UIWidget> frame = go->AddComponent<engine::UIWidget>();
    frame->SetDimensions(2 * layout.radius, 2 * layout.radius);
    frame->SetDepth(layout.depth);
    go->AddComponent<engine::UIBoxCollider>();
    const engine::Ref<engine::Transform> self(&go->GetTransform());
    engine::Ref<UIJoystick> joystick = go->AddComponent<UIJoystick>();
    joystick->joystickName = layout.name;
    joystick->radius = layout.radius;
    joystick->isLimitInCircle = layout.limitInCircle;
    // Twice the radius matches the frame, and the depths put the thumb above the background.
    joystick->bg = Sprite(engine::GameObject::Create("bg", self), layout.bgSprite, 2 * layout.radius, layout.depth + 1);
    // 80 is just a starting size: Start calls SetSize, which makes the thumb 40% of the frame, so
    // 80 for radius 100 but 40 for radius 50.
    joystick->thumb = Sprite(engine::GameObject::Create("thumb", self), layout.thumbSprite, 80, layout.depth + 2);
    return joystick;
}

}  // namespace movement

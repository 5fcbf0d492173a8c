/*
 * Assembles the object tree that Joystick::Start searches: a root, a base holding three sprites,
 * and a touch area beside the base. The sprites come from one helper, and the Joystick component
 * goes on last, when the nodes it looks up already exist.
 */
#include "movement/joystick_builder.h"

#include "engine/ui/ui_box_collider.h"
#include "engine/ui/ui_event_listener.h"
#include "engine/ui/ui_sprite.h"

namespace movement {

namespace {

// One size serves as both width and height, so each sprite is square.
engine::Ref<engine::GameObject> Sprite(const engine::Ref<engine::Transform>& parent, const char* name,
                                       const std::string& sprite, int size, int depth) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name, parent);
    engine::Ref<engine::UISprite> s = go->AddComponent<engine::UISprite>();
    s->SetSpriteName(sprite);
    s->SetDimensions(size, size);
    s->SetDepth(depth);
    return go;
}

engine::Ref<engine::Transform> T(const engine::Ref<engine::GameObject>& go) {
    return engine::Ref<engine::Transform>(&go->GetTransform());
}

}  // namespace

engine::Ref<Joystick> BuildJoystick(const engine::Ref<engine::Transform>& parent, const JoystickLayout& layout) {
    engine::Ref<engine::GameObject> root = engine::GameObject::Create(layout.name, parent);
    root->GetTransform().SetLocalPosition(layout.position);
    // The names of this node and its three sprites are spelled out to match Joystick's k...Path
    // constants; changing one side alone leaves the stick unwired.
    engine::Ref<engine::GameObject> base = engine::GameObject::Create("joystick", T(root));
    Sprite(T(base), "background", layout.ringSprite, layout.ringSize, layout.depth);
    // Depth rises by one per layer: a layout depth of 10 gives ring 10, knob 11 and arrow 12.
    Sprite(T(base), "stick", layout.knobSprite, layout.knobSize, layout.depth + 1);
    engine::Ref<engine::GameObject> arrow = Sprite(T(base), "direction", layout.arrowSprite, layout.arrowSize,
                                                   layout.depth + 2);
    arrow->SetActive(false);
    // The touch area has no widget of its own: the stick sizes its box.
    engine::Ref<engine::GameObject> touch = engine::GameObject::Create(layout.touchAreaName, T(root));
    touch->AddComponent<engine::UIBoxCollider>();
    // The returned listener isn't needed here; Start finds it again among the children.
    engine::UIEventListener::Get(*touch);
    return root->AddComponent<Joystick>();
}

}  // namespace movement

/*
 * Creates UI objects below a parent, from a prefab or empty, and then gives them a neutral local
 * transform and the parent's layer. Bad arguments are logged and return an empty Ref, so callers
 * must test the result before using it.
 */
#include "engine/ui/ui_tools.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace engine {

namespace {

// Overwrites whatever position, rotation and scale the prefab's root was built with, so offsets
// must be set after AddChild returns.
void PlaceUnder(GameObject& child, GameObject& parent) {
    Transform& t = child.GetTransform();
    t.SetLocalPosition(glm::vec3(0.0f));
    // The quaternion constructor takes w first, so this is the identity.
    t.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t.SetLocalScale(glm::vec3(1.0f));
    child.SetLayer(parent.Layer());
}

}  // namespace

Ref<GameObject> UITools::AddChild(const Ref<GameObject>& parent, const PrefabPtr& prefab) {
    if (!parent) {
        Log::Error("UITools", "AddChild without a parent|{}", prefab ? prefab->Name() : std::string("null"));
        return {};
    }
    if (!prefab) {
        Log::Error("UITools", "AddChild with no prefab|{}", parent->Name());
        return {};
    }
    Ref<GameObject> child = Object::Instantiate(prefab, Ref<Transform>(&parent->GetTransform()));
    if (!child) {
        Log::Error("UITools", "Prefab built nothing|{}", prefab->Name());
        return {};
    }
    PlaceUnder(*child, *parent);
    return child;
}

Ref<GameObject> UITools::AddChild(const Ref<GameObject>& parent, std::string name) {
    if (!parent) {
        Log::Error("UITools", "AddChild without a parent|{}", name);
        return {};
    }
    Ref<GameObject> child = GameObject::Create(std::move(name), Ref<Transform>(&parent->GetTransform()));
    PlaceUnder(*child, *parent);
    return child;
}

}  // namespace engine

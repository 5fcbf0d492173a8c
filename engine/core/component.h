#pragma once

// A component: a piece of data or behaviour attached to one GameObject.
// Components are made with GameObject::AddComponent<T>(args...) and owned by
// their object. Physics colliders, cameras, UI widgets, sounds and particle
// effects are components; those with per-frame logic derive from Behaviour.

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {

class Component : public Object {
public:
    ~Component() override;

    GameObject& GetGameObject() const;
    Transform& GetTransform() const;
    // The name of its object.
    const std::string& Name() const;

    // Forwarded to its object. (G is only there to defer the lookup until
    // GameObject is complete.)
    template <typename T, typename G = GameObject>
    Ref<T> GetComponent() const {
        return static_cast<const G&>(GetGameObject()).template GetComponent<T>();
    }
    template <typename T, typename G = GameObject>
    std::vector<Ref<T>> GetComponents() const {
        return static_cast<const G&>(GetGameObject()).template GetComponents<T>();
    }
    template <typename T, typename G = GameObject>
    Ref<T> GetComponentInChildren(FindInactive inactive = FindInactive::Exclude) const {
        return static_cast<const G&>(GetGameObject()).template GetComponentInChildren<T>(inactive);
    }
    template <typename T, typename G = GameObject>
    Ref<T> GetComponentInParent() const {
        return static_cast<const G&>(GetGameObject()).template GetComponentInParent<T>();
    }

protected:
    Component() = default;

private:
    friend struct detail::Access;
    friend class GameObject;

    GameObject* mGameObject = nullptr;
};

}  // namespace engine

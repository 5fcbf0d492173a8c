#pragma once

// Per-type singleton base of the client's long-lived behaviours.
//
// Each T keeps its own two statics: the cached instance, and the object
// GetInstance created for it (if it made one). A cached instance whose
// object has been destroyed, by a scene load for instance, is absent, and
// the next lookup searches again; so a test fixture that tears the world
// down needs no reset of its own.
//
// T names itself for the object GetInstance creates:
//   class LoginManager : public VkMonoSignleton<LoginManager> {
//   public: static constexpr std::string_view kSingletonName = "LoginManager"; ...
//
// Main thread only.

#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace framework {

template <typename T>
class VkMonoSignleton : public engine::Behaviour {
public:
    static engine::Ref<T> GetInstance() {
        if (engine::Ref<T> found = GetInstanceWithoutCreate()) return found;
        engine::Ref<engine::GameObject> go = engine::GameObject::Create(std::string(T::kSingletonName));
        engine::Object::DontDestroyOnLoad(go);
        _instance = go->AddComponent<T>();
        // The root lives in the persistent scene too, so moving under it
        // keeps the new object across scene loads.
        if (engine::Ref<engine::GameObject> root = engine::GameObject::Find("MonoSingletonRoot")) {
            go->GetTransform().SetParent(engine::Ref<engine::Transform>(&root->GetTransform()));
        }
        _attachObject = go;
        return _instance;
    }

    static engine::Ref<T> GetInstanceWithoutCreate() {
        if (!_instance) _instance = engine::Object::FindObjectOfType<T>();
        return _instance;
    }

    static bool HasInstance() { return static_cast<bool>(_instance); }

    static void DestroyInstance() {
        if (_instance) engine::Object::Destroy(engine::Ref<engine::GameObject>(&_instance->GetGameObject()));
        _instance.Reset();
        if (_attachObject) engine::Object::Destroy(_attachObject);
        _attachObject.Reset();
    }

protected:
    VkMonoSignleton() = default;

    static inline engine::Ref<T> _instance;
    static inline engine::Ref<engine::GameObject> _attachObject;
};

}  // namespace framework

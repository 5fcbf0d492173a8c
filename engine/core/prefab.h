#pragma once

// A template for object trees: a named builder function. Prefabs are held
// by shared_ptr and their identity is that pointer (pools key on it).
// Object::Instantiate(prefab[, parent]) runs the builder inside a
// BuildScope and returns the root it built.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/ref.h"

namespace engine {

class Prefab {
public:
    // Creates the tree with GameObject::Create / AddComponent and returns
    // its root.
    using Builder = std::function<Ref<GameObject>()>;

    static std::shared_ptr<Prefab> Create(std::string name, Builder builder);
    Prefab(std::string name, Builder builder) : mName(std::move(name)), mBuilder(std::move(builder)) {}

    const std::string& Name() const { return mName; }
    const Builder& GetBuilder() const { return mBuilder; }

private:
    std::string mName;
    Builder mBuilder;
};

using PrefabPtr = std::shared_ptr<Prefab>;

}  // namespace engine

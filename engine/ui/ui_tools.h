#pragma once

// Helpers for building UI at run time.

#include "engine/core/prefab.h"
#include "engine/core/ref.h"

namespace engine {

class UITools {
public:
    // Instantiates `prefab` as a child of `parent`, at the parent's origin
    // with no rotation and unit scale, on the parent's layer. Returns the
    // new root, or empty (logged) when the parent is absent, the prefab is
    // null or its builder made nothing.
    static Ref<GameObject> AddChild(const Ref<GameObject>& parent, const PrefabPtr& prefab);
    // A new empty child, placed the same way.
    static Ref<GameObject> AddChild(const Ref<GameObject>& parent, std::string name = "GameObject");
};

}  // namespace engine

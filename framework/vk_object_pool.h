#pragma once

// Ready-made copies of one template, kept inactive on a stack so that
// showing one costs a pop and an activation instead of an instantiation.
//
// A copy is free (on the stack, inactive, mbFree true) or held (active,
// mbFree false, owned by whoever took it). Copies are ordinary scene objects
// of the active scene, so a scene load may destroy them behind the pool's
// back; such entries are dropped when they are popped.
//
// Main thread only, like every scene object.

#include <cstddef>
#include <vector>

#include "engine/core/prefab.h"
#include "engine/core/ref.h"
#include "framework/vk_object_pool_res.h"

namespace framework {

class VkObjectPool {
public:
    VkObjectPool() = default;
    VkObjectPool(const VkObjectPool&) = delete;
    VkObjectPool& operator=(const VkObjectPool&) = delete;

    // Keeps the template and makes iInitCount free copies. A null template
    // leaves the pool without one (it then hands out nothing).
    void InitPool(const engine::PrefabPtr& templateObject, int iInitCount);
    // A held copy: the most recently freed one, else a fresh instance (which
    // keeps the template's own active state). Absent once the pool is cleaned.
    engine::Ref<VkObjectPoolRes> Aquire();
    // Makes iSize more free copies (none for zero or less).
    void Append(int iSize);
    // Gives back what an Append added: destroys up to iSize free copies, the
    // entries of copies already destroyed counted among them. Held copies
    // are not touched.
    void Trim(int iSize);
    // Takes a held copy back; a copy that is already free is logged and left.
    void Release(const engine::Ref<VkObjectPoolRes>& data);
    // Drops the template and destroys every free copy.
    void Clean();

    const engine::PrefabPtr& Template() const { return mTemplate; }
    // Entries on the stack, destroyed ones included until they are popped.
    std::size_t FreeCount() const { return mObjectList.size(); }

private:
    void PushNewCopy();
    engine::Ref<VkObjectPoolRes> Instantiate(bool bFree) const;

    engine::PrefabPtr mTemplate;
    std::vector<engine::Ref<VkObjectPoolRes>> mObjectList;  // a stack: back is the top
};

}  // namespace framework

#pragma once

// The registry of object pools: one VkObjectPool per template, keyed by the
// template's identity (the Prefab pointer). Copies go back to the pool of
// the template they remember; a copy whose pool is gone is destroyed.
//
// Static and main-thread only. Reset() forgets every pool without touching
// scene objects, for test fixtures that reset the engine too.

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/prefab.h"
#include "engine/core/ref.h"
#include "framework/vk_object_pool.h"
#include "framework/vk_object_pool_res.h"

namespace framework {

class VkObjectPoolManager {
public:
    VkObjectPoolManager() = delete;

    // Registers a pool with iSize free copies, or grows the existing one by
    // iSize when bAppend is set. False only for a null template.
    static bool CreateObjectPool(const engine::PrefabPtr& templateObject, int iSize, bool bAppend);
    // The other half of an append: up to iSize free copies of the
    // template's pool destroyed (see VkObjectPool::Trim). The pool stays
    // registered, however small it gets.
    static void TrimObjectPool(const engine::PrefabPtr& templateObject, int iSize);
    // A held copy, making a pool of one first when the template has none.
    // Absent for a null template.
    static engine::Ref<VkObjectPoolRes> Aquire(const engine::PrefabPtr& templateObject);
    // Back to its template's pool, or destroyed when that pool is gone.
    static void Release(const engine::Ref<VkObjectPoolRes>& data);
    // Destroys every free copy of every pool and forgets all pools. Held
    // copies stay alive.
    static void Clean();

    // The template's pool, or null.
    static VkObjectPool* GetPool(const engine::PrefabPtr& templateObject);
    static void Reset();

private:
    struct Entry {
        engine::PrefabPtr key;
        std::unique_ptr<VkObjectPool> pool;
    };
    // In registration order, which is the order Clean walks. A handful of
    // templates at most, so a linear search beats hashing.
    static inline std::vector<Entry> mTemplatePoolDic;
};

}  // namespace framework

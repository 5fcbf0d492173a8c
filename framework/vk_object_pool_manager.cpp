/*
 * Routes requests to the pool of a given template and creates that pool on first use. Each call
 * goes through GetPool, which compares template pointers, and a returning copy is routed by its
 * own mTemplate. After Clean, copies still held find no pool and are destroyed on release, unless
 * their template has been registered again.
 */
#include "framework/vk_object_pool_manager.h"

#include "engine/core/game_object.h"

namespace framework {

using engine::PrefabPtr;
using engine::Ref;

VkObjectPool* VkObjectPoolManager::GetPool(const PrefabPtr& templateObject) {
    if (!templateObject) return nullptr;
    for (auto& e : mTemplatePoolDic) {
        if (e.key == templateObject) return e.pool.get();
    }
    return nullptr;
}

bool VkObjectPoolManager::CreateObjectPool(const PrefabPtr& templateObject, int iSize, bool bAppend) {
    if (!templateObject) return false;
    if (VkObjectPool* pool = GetPool(templateObject)) {
        if (bAppend) pool->Append(iSize);
        return true;
    }
    auto pool = std::make_unique<VkObjectPool>();
    // The pool lives on the heap, so this reference stays valid when the vector reallocates.
    VkObjectPool& p = *pool;
    mTemplatePoolDic.push_back({templateObject, std::move(pool)});
    p.InitPool(templateObject, iSize);
    return true;
}

void VkObjectPoolManager::TrimObjectPool(const PrefabPtr& templateObject, int iSize) {
    if (VkObjectPool* pool = GetPool(templateObject)) pool->Trim(iSize);
}

Ref<VkObjectPoolRes> VkObjectPoolManager::Aquire(const PrefabPtr& templateObject) {
    if (VkObjectPool* pool = GetPool(templateObject)) return pool->Aquire();
    // The single copy made here is popped at once by the next line, leaving the new pool with no
    // free copies.
    if (!CreateObjectPool(templateObject, 1, true)) return {};
    return GetPool(templateObject)->Aquire();
}

void VkObjectPoolManager::Release(const Ref<VkObjectPoolRes>& data) {
    if (!data || !data->mTemplate) return;
    if (VkObjectPool* pool = GetPool(data->mTemplate)) {
        pool->Release(data);
        return;
    }
    engine::Object::Destroy(Ref<engine::GameObject>(&data->GetGameObject()));
}

void VkObjectPoolManager::Clean() {
    // Taken out first: a copy's OnDestroy may call back into the registry.
    std::vector<Entry> pools = std::move(mTemplatePoolDic);
    mTemplatePoolDic.clear();
    // A pool created by a callback during this loop lands in the emptied registry and survives.
    for (auto& e : pools) e.pool->Clean();
}

void VkObjectPoolManager::Reset() { mTemplatePoolDic.clear(); }

}  // namespace framework

/*
 * Recycles copies of one template by moving them between a stack of free copies and their holders.
 * Append fills the stack, Aquire pops from it or builds a held copy when it is empty, and Release
 * pushes a copy back. The mbFree flag on the copy has to agree with its place, since Release
 * relies on it to refuse a second push.
 */
#include "framework/vk_object_pool.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace framework {

using engine::Ref;

void VkObjectPool::InitPool(const engine::PrefabPtr& templateObject, int iInitCount) {
    if (!templateObject) return;
    mTemplate = templateObject;
    Append(iInitCount);
}

void VkObjectPool::Append(int iSize) {
    for (int i = 0; i < iSize; ++i) PushNewCopy();
}

void VkObjectPool::Trim(int iSize) {
    // Stops at whichever comes first, the count or an empty stack: Trim(3) with two entries
    // removes both.
    for (int i = 0; i < iSize && !mObjectList.empty(); ++i) {
        Ref<VkObjectPoolRes> res = std::move(mObjectList.back());
        mObjectList.pop_back();
        if (res) engine::Object::Destroy(Ref<engine::GameObject>(&res->GetGameObject()));
    }
}

// Callers check mTemplate first, because the failure log below dereferences it.
Ref<VkObjectPoolRes> VkObjectPool::Instantiate(bool bFree) const {
    Ref<engine::GameObject> go = engine::Object::Instantiate(mTemplate);
    if (!go) {
        engine::Log::Error("Pool", "Template {} built no object", mTemplate->Name());
        return {};
    }
    if (!bFree) {
        // A held copy keeps whatever active state the template gave it.
        auto res = go->AddComponent<VkObjectPoolRes>();
        res->mbFree = false;
        res->mTemplate = mTemplate;
        return res;
    }
    go->SetActive(false);
    go->GetTransform().SetParent({});
    auto res = go->AddComponent<VkObjectPoolRes>();
    res->mbFree = true;
    res->mTemplate = mTemplate;
    return res;
}

void VkObjectPool::PushNewCopy() {
    if (!mTemplate) return;
    if (Ref<VkObjectPoolRes> res = Instantiate(true)) mObjectList.push_back(std::move(res));
}

Ref<VkObjectPoolRes> VkObjectPool::Aquire() {
    if (!mTemplate) return {};
    while (!mObjectList.empty()) {
        Ref<VkObjectPoolRes> res = std::move(mObjectList.back());
        mObjectList.pop_back();
        if (!res) continue;  // destroyed while it waited, e.g. by a scene load
        // Cleared before activation, so a release made while the copy is being activated is not
        // refused as already free.
        res->mbFree = false;
        res->GetGameObject().SetActive(true);
        return res;
    }
    return Instantiate(false);
}

void VkObjectPool::Release(const Ref<VkObjectPoolRes>& data) {
    if (!data) return;
    if (data->mbFree) {
        engine::Log::Error("Pool", "Try Release a Free Object : {}", data->GetGameObject().Name());
        return;
    }
    // Marked free before deactivating: an OnDisable that releases the same
    // copy again then hits the check above instead of pushing it twice.
    data->mbFree = true;
    data->GetGameObject().SetActive(false);
    // Pushed only once deactivation is done, so an Aquire made from OnDisable cannot pop this copy
    // halfway through.
    mObjectList.push_back(data);
}

void VkObjectPool::Clean() {
    // With the template gone first, an Aquire or Append made while the copies are being destroyed
    // adds nothing new.
    mTemplate.reset();
    while (!mObjectList.empty()) {
        Ref<VkObjectPoolRes> res = std::move(mObjectList.back());
        mObjectList.pop_back();
        if (res) engine::Object::Destroy(Ref<engine::GameObject>(&res->GetGameObject()));
    }
}

}  // namespace framework

#include "battle/framework_seam.h"

#if __has_include("framework/vk_object_pool_manager.h") && __has_include("framework/deferred_runner.h")
#include "framework/deferred_runner.h"
#include "framework/vk_object_pool_manager.h"
#define TB_BATTLE_HAVE_FRAMEWORK 1
#else
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#endif

namespace battle {

#if defined(TB_BATTLE_HAVE_FRAMEWORK)

void GrowBulletPool(const engine::PrefabPtr& bullet, int size) {
    framework::VkObjectPoolManager::CreateObjectPool(bullet, size, true);
}

engine::RoutineHandle StartDeferred(engine::Routine routine) {
    return framework::DeferredRunner::StartDeferred(std::move(routine));
}

#else

// NOTE: stands in until the framework module is merged; same contract as
// its runner (one persistent host, created on first use).
namespace {
class SeamRunnerHost final : public engine::Behaviour {};
engine::Ref<SeamRunnerHost>& Host() {
    static engine::Ref<SeamRunnerHost> host;
    return host;
}
}  // namespace

// Without the framework there is no pool to grow, so the call has no effect.
void GrowBulletPool(const engine::PrefabPtr&, int) {}

engine::RoutineHandle StartDeferred(engine::Routine routine) {
    engine::Ref<SeamRunnerHost>& host = Host();
    if (!host) {
        engine::Ref<engine::GameObject> go = engine::GameObject::Create("DeferredRunner");
        // The host must survive scene loads, or a routine started in one scene would stop with it.
        // Later calls reuse the same host.
        engine::Object::DontDestroyOnLoad(go);
        host = go->AddComponent<SeamRunnerHost>();
    }
    return host->StartCoroutine(std::move(routine));
}

#endif

}  // namespace battle

#include "framework/vk_object_pool_res.h"

#include "engine/core/time.h"
#include "framework/vk_object_pool_manager.h"

namespace framework {

namespace {
// As the engine compares due times: sums of frame deltas are a little off.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

void VkObjectPoolRes::ReleaseAt(double gameTime) {
    mReleaseAt = gameTime;
    mDue = false;
    SetEnabled(true);
}

void VkObjectPoolRes::CancelRelease() {
    mDue = false;
    if (Enabled()) SetEnabled(false);
}

// A delayed destroy takes its object at the end of the frame its time is
// reached, after it was drawn: the copy goes back at the start of the next.
void VkObjectPoolRes::Update() {
    if (!mDue) {
        mDue = engine::Time::GameTime() + kTimeEpsilon >= mReleaseAt;
        return;
    }
    CancelRelease();
    VkObjectPoolManager::Release(engine::Ref<VkObjectPoolRes>(this));
}

}  // namespace framework

#pragma once

// The marker every pooled copy carries: the template it was made from (the
// key of its pool when it comes back) and whether it waits in a pool.
//
// It also takes the copy back to its pool after a delay, the pooled form of
// a delayed destroy (VkObjectPoolManager::ReleaseObject with seconds): it is
// enabled, and so updated each frame, only while such a return is pending.

#include "engine/core/behaviour.h"
#include "engine/core/prefab.h"

namespace framework {

class VkObjectPoolRes : public engine::Behaviour {
public:
    VkObjectPoolRes() { SetEnabled(false); }

    engine::PrefabPtr mTemplate;
    // True while the copy waits on its pool's stack, false while a caller holds it.
    bool mbFree = true;

    // Back to its pool once the game time reaches `gameTime`.
    void ReleaseAt(double gameTime);
    // No return pending (the pool calls it whenever the copy changes hands).
    void CancelRelease();

protected:
    void Update() override;

private:
    double mReleaseAt = 0.0;
    bool mDue = false;  // the time was reached last frame
};

}  // namespace framework

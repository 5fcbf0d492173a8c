#pragma once

// The marker every pooled copy carries: the template it was made from (the
// key of its pool when it comes back) and whether it waits in a pool.

#include "engine/core/behaviour.h"
#include "engine/core/prefab.h"

namespace framework {

class VkObjectPoolRes : public engine::Behaviour {
public:
    engine::PrefabPtr mTemplate;
    // True while the copy waits on its pool's stack, false while a caller holds it.
    bool mbFree = true;
};

}  // namespace framework

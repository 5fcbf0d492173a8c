#pragma once

// A bullet in flight. The server owns bullets: this snaps its bullet to the
// newest server record each frame, flies it on along its heading between
// records, and plays the explosion when the server reports the hit.

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/prefab.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/fx/audio_clip.h"
#include "gsproto.pb.h"

namespace battle {

class TankActor;

class BulletMove : public engine::Behaviour {
public:
    using BaseInfoPtr = std::shared_ptr<GSProto::BulletBaseInfo>;

    // Scene data.
    engine::PrefabPtr mBomb;
    engine::AudioClipPtr mBulletBomb;

    std::vector<BaseInfoPtr> mMoveList;
    engine::Ref<engine::Transform> mCacheTrasform;
    int mBulletEntityHandle = 0;
    float mSpeed = 0.0f;

    void AddMoveInfo(BaseInfoPtr baseInfo);
    void SetBulletHandle(int iHandle) { mBulletEntityHandle = iHandle; }
    int GetHandle() const { return mBulletEntityHandle; }
    // The server reports the hit: unregister, explode, go.
    void HitTarget(const engine::Ref<TankActor>& target);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace battle

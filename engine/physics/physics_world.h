#pragma once

// Internal to engine/physics: the spatial index behind Physics.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics.h"

namespace engine::detail {

class PhysicsWorld {
public:
    PhysicsWorld();

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void MarkDirty(Collider& collider);

    std::size_t Query(const Sphere& sphere, std::vector<Ref<Collider>>& results);

    const PhysicsSettings& Settings() const { return mSettings; }
    void Configure(const PhysicsSettings& settings);
    PhysicsStats Stats() const;

private:
    struct CellRange {
        int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
        std::int64_t Count() const {
            return (static_cast<std::int64_t>(x1) - x0 + 1) * (static_cast<std::int64_t>(z1) - z0 + 1);
        }
    };

    static void OnPoseChanged(Transform& transform);
    void MarkSubtreeDirty(Transform& root);

    bool RangeOf(const Bounds& bounds, CellRange& range) const;
    int CellIndex(float v) const;
    void Sync();
    void Reindex(Collider& collider);
    void Place(Collider& collider);
    void Unplace(Collider& collider);
    void Test(Collider& collider, const Sphere& sphere);

    PhysicsSettings mSettings;
    float mInvCellSize = 1.0f / PhysicsSettings{}.cellSize;
    std::vector<Collider*> mAll;
    std::vector<Collider*> mLarge;
    std::vector<Collider*> mDirty;  // null where a collider left before the sync
    std::unordered_map<std::uint64_t, std::vector<Collider*>> mCells;
    // Colliders by the transform of their object, for the pose listener.
    std::unordered_map<const Transform*, std::vector<Collider*>> mHosted;
    std::vector<Transform*> mWalk;
    std::vector<Collider*> mHits;
    std::uint32_t mMark = 0;
    std::size_t mLastTested = 0;
};

// Made on first use and never deleted: colliders may still leave it while
// statics go down.
PhysicsWorld& World();

}  // namespace engine::detail

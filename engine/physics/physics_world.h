#pragma once

// Internal to engine/physics: the spatial index behind Physics.
//
// Each indexed collider has one entry (its world shape, bounds and grid
// place, copied when it changed) in a dense array, so a query reads little
// memory; grid cells and the list of large colliders hold entry numbers.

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
            return (static_cast<std::int64_t>(x1) - x0 + 1) *
                   (static_cast<std::int64_t>(z1) - z0 + 1);
        }
        bool operator==(const CellRange&) const = default;
    };

    struct Entry {
        Collider* collider = nullptr;
        std::uint64_t order = 0;  // creation order of the collider
        Bounds bounds;
        Collider::WorldShape shape;
        std::uint32_t mark = 0;  // the last query that looked at it
        bool trigger = false;
        bool placed = false;  // in cells or in the large list
        bool large = false;   // tested by every query instead of sitting in cells
        std::uint32_t largeSlot = 0;
        CellRange range;  // when placed in cells
    };

    static void OnPoseChanged(Transform& transform);
    void MarkSubtreeDirty(Transform& root);

    bool RangeOf(const Bounds& bounds, CellRange& range) const;
    int CellIndex(float v) const;
    void Sync();
    void Reindex(std::uint32_t slot);
    void Place(std::uint32_t slot);
    void Unplace(std::uint32_t slot);
    void Renumber(std::uint32_t from, std::uint32_t to);
    void Test(std::uint32_t slot, const Sphere& sphere);

    PhysicsSettings mSettings;
    float mInvCellSize = 1.0f / PhysicsSettings{}.cellSize;
    std::vector<Entry> mEntries;
    std::vector<std::uint32_t> mLarge;
    std::vector<Collider*> mDirty;  // null where a collider left before the sync
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> mCells;
    // Colliders by the transform of their object, for the pose listener.
    std::unordered_map<const Transform*, std::vector<Collider*>> mHosted;
    std::vector<Transform*> mWalk;
    std::vector<std::uint32_t> mHits;
    std::uint32_t mMark = 0;
    std::size_t mLastTested = 0;
};

// Made on first use and never deleted: colliders may still leave it while
// statics go down.
PhysicsWorld& World();

}  // namespace engine::detail

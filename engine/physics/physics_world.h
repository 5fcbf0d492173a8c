#pragma once

// Internal to engine/physics: the spatial index behind Physics.
//
// Each indexed collider has one entry (its world shape, bounds and grid
// place, copied when it changed) in a dense array, and what a query reads
// of every candidate (bounds, trigger flag) sits apart in a
// second, compact array, so a query reads little memory. Grid cells and
// the list of large colliders hold entry numbers. The cells are one flat
// array over the area the colliders cover, grown when one lands outside
// it; only cells past a size limit go to a hash map.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics.h"

namespace engine::detail {

class PhysicsWorld {
public:
    // Made on first use and never deleted: colliders may still leave it
    // while statics go down.
    static PhysicsWorld& Instance();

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
        // What a hit hands out: copying it touches only the liveness anchor,
        // whose address is known without reading the collider.
        Ref<Collider> ref;
        std::uint64_t order = 0;  // creation order of the collider
        Collider::WorldShape shape;
        bool placed = false;  // in cells or in the large list
        bool large = false;   // tested by every query instead of sitting in cells
        std::uint32_t largeSlot = 0;
        CellRange range;  // when placed in cells
    };

    // One cell's entry numbers: the first few inline, so a query reading a
    // cell touches one cache line; the rest, rarely any, on the heap.
    class CellList {
    public:
        bool Empty() const { return mCount == 0; }
        void Add(std::uint32_t slot);
        // Removes one occurrence (moving the last into its place).
        void Erase(std::uint32_t slot);
        void Replace(std::uint32_t from, std::uint32_t to);
        template <typename Fn>
        void ForEach(Fn fn) const {
            const std::uint32_t n = mCount < kInline ? mCount : kInline;
            for (std::uint32_t i = 0; i < n; ++i) fn(mInline[i]);
            if (mSpill) {
                for (std::uint32_t slot : *mSpill) fn(slot);
            }
        }

    private:
        static constexpr std::uint32_t kInline = 5;
        std::uint32_t& At(std::uint32_t i) { return i < kInline ? mInline[i] : (*mSpill)[i - kInline]; }
        std::uint32_t mCount = 0;
        std::uint32_t mInline[kInline] = {};
        std::unique_ptr<std::vector<std::uint32_t>> mSpill;
    };

    // The part of an entry every candidate of a query reads.
    struct Hot {
        Bounds bounds;
        bool trigger = false;
    };

    static void OnPoseChanged(Transform& transform);
    void MarkSubtreeDirty(Transform& root);
    // Marks the colliders at and below `t` dirty; false when it found none.
    bool MarkBelow(Transform& t, std::uint64_t state);
    // Changes whenever the colliders hosted or the hierarchy may have
    // changed: a node marked with the current state has no collider.
    std::uint64_t HostingState();

    bool RangeOf(const Bounds& bounds, CellRange& range) const;
    int CellIndex(float v) const;
    void Sync();
    void Reindex(std::uint32_t slot);
    void Place(std::uint32_t slot);
    void Unplace(std::uint32_t slot);
    void Renumber(std::uint32_t from, std::uint32_t to);
    void Test(std::uint32_t slot, const Sphere& sphere);
    // The cell's list, or null when it has none (and `create` is false).
    CellList* Cell(int x, int z, bool create);
    void DropCellIfEmpty(int x, int z);
    // Makes the flat grid cover `range` too, if that keeps it within its
    // size limit; false otherwise.
    bool Cover(const CellRange& range);
    bool InGrid(int x, int z) const {
        return x >= mGridX0 && z >= mGridZ0 && x < mGridX0 + mGridW && z < mGridZ0 + mGridH;
    }

    PhysicsSettings mSettings;
    float mInvCellSize = 1.0f / PhysicsSettings{}.cellSize;
    std::vector<Entry> mEntries;
    std::vector<Hot> mHot;  // one per entry, same numbering
    std::vector<std::uint32_t> mLarge;
    std::vector<Collider*> mDirty;  // null where a collider left before the sync
    // The flat grid: mGridW x mGridH cells from cell (mGridX0, mGridZ0).
    std::vector<CellList> mGrid;
    int mGridX0 = 0, mGridZ0 = 0, mGridW = 0, mGridH = 0;
    std::size_t mGridOccupied = 0;
    // Cells outside the grid.
    std::unordered_map<std::uint64_t, CellList> mCells;
    // Colliders by the transform of their object, for the pose listener.
    std::unordered_map<const Transform*, std::vector<Collider*>> mHosted;
    // Entries of transforms that hosted colliders, kept for the next ones.
    std::vector<decltype(mHosted)::node_type> mSpareHosted;
    std::uint64_t mHostingState = 1;
    std::uint64_t mSeenStructure = 0;
    std::vector<std::uint32_t> mHits;
    std::vector<std::uint32_t> mCandidates;
    std::size_t mLastTested = 0;
};

}  // namespace engine::detail

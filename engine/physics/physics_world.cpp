/*
 * Keeps colliders in slots of a dense array and lists those slots in x/z grid cells, so a sphere
 * query runs its exact tests on few of them. Adding, moving or marking a collider only queues it
 * in mDirty. Sync, run by Query and Configure, recomputes the geometry of the queued ones and
 * moves them between cells. Pose changes arrive through a static listener that walks the moved
 * subtree for hosted colliders. Slots are not stable: Remove fills the hole with the last entry,
 * so a slot must not be held across calls.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assert.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine::detail {

namespace {

// The dirtySlot of a collider that is not queued in mDirty; a real queue index never gets this
// high.
constexpr std::size_t kClean = static_cast<std::size_t>(-1);
// Cell indices are clamped to this, so ranges and their sizes stay in range
// however far out a shape is.
constexpr double kCellLimit = 1 << 29;
// The flat grid never has more cells than this (a few megabytes).
constexpr std::int64_t kMaxGridCells = 1 << 18;

// Both halves go through uint32 so that a negative z cannot sign-extend over the bits of x: (-1,
// 2) becomes 0xFFFFFFFF00000002. Cover decodes keys the same way round.
std::uint64_t CellKey(int x, int z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
           static_cast<std::uint32_t>(z);
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void PhysicsWorld::CellList::Add(std::uint32_t slot) {
    // mCount covers the inline and the spilled slots together, so the sixth slot is the first to
    // go to the heap.
    if (mCount >= kInline) {
        if (!mSpill) mSpill = std::make_unique<std::vector<std::uint32_t>>();
        mSpill->push_back(slot);
    } else {
        mInline[mCount] = slot;
    }
    ++mCount;
}

void PhysicsWorld::CellList::Erase(std::uint32_t slot) {
    for (std::uint32_t i = 0; i < mCount; ++i) {
        if (At(i) != slot) continue;
        At(i) = At(mCount - 1);
        --mCount;
        // The count is already lowered here: going from 6 to 5 leaves mCount equal to kInline, and
        // the slot that was last sat in the spill, so the spill shrinks with it.
        if (mCount >= kInline) mSpill->pop_back();
        return;
    }
}

void PhysicsWorld::CellList::Replace(std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t i = 0; i < mCount; ++i) {
        if (At(i) == from) At(i) = to;
    }
}

PhysicsWorld& PhysicsWorld::Instance() {
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() {
    Transform::SetPoseListener(&PhysicsWorld::OnPoseChanged);
}

void PhysicsWorld::OnPoseChanged(Transform& transform) {
    PhysicsWorld& world = Instance();
    // With nothing hosted there is nothing to mark, so a move costs no walk at all.
    if (!world.mHosted.empty()) world.MarkSubtreeDirty(transform);
}

// Folds hierarchy changes into the counter that Add and Remove also raise. It only goes up, so a
// mark left on a node under an earlier state no longer matches.
std::uint64_t PhysicsWorld::HostingState() {
    if (GameObject::StructureVersion() != mSeenStructure) {
        mSeenStructure = GameObject::StructureVersion();
        ++mHostingState;
    }
    return mHostingState;
}

// Every move of a node walks its subtree for colliders to mark. Most nodes
// that move (name tags, pieces of effects, a turret) have none at or below
// them: each walk marks the nodes it found empty, and while the colliders
// and the hierarchy stay as they are the next walk stops there.
void PhysicsWorld::MarkSubtreeDirty(Transform& root) { MarkBelow(root, HostingState()); }

// Two marks are kept per node: kNode says the node itself hosts nothing, kSubtree says the same of
// everything below it too. A node with a collider further down never earns kSubtree and is walked
// on each move, but its kNode mark still spares the map lookup.
bool PhysicsWorld::MarkBelow(Transform& t, std::uint64_t state) {
    constexpr int kNode = 0, kSubtree = 1;
    if (t.ListenerMark(kSubtree) == state) return false;
    bool found = false;
    if (t.ListenerMark(kNode) != state) {
        if (auto it = mHosted.find(&t); it != mHosted.end()) {
            for (Collider* c : it->second) MarkDirty(*c);
            found = true;
        } else {
            t.ListenerMark(kNode) = state;
        }
    }
    // The recursive call stands before the ||, so a collider found under one child does not stop
    // the siblings from being walked.
    for (Transform* child : t.Children()) found = MarkBelow(*child, state) || found;
    if (!found) t.ListenerMark(kSubtree) = state;
    return found;
}

void PhysicsWorld::Add(Collider& collider) {
    auto& ix = collider.mIndex;
    if (ix.registered) return;
    ix.registered = true;
    // Remembered so that Remove can find the mHosted entry by address, without asking the collider
    // for its transform.
    ix.transform = &collider.GetTransform();
    ix.slot = mEntries.size();
    mHot.emplace_back();
    Entry& e = mEntries.emplace_back();
    e.collider = &collider;
    e.ref = Ref<Collider>(&collider);
    e.order = collider.InstanceId();
    if (auto it = mHosted.find(ix.transform); it != mHosted.end()) {
        it->second.push_back(&collider);
    } else if (!mSpareHosted.empty()) {
        // Reuses a map node that Remove extracted, with the storage of its vector, so colliders
        // that come and go need no new allocation here. The key and the contents are both replaced
        // before it goes back in.
        auto node = std::move(mSpareHosted.back());
        mSpareHosted.pop_back();
        node.key() = ix.transform;
        node.mapped().assign(1, &collider);
        mHosted.insert(std::move(node));
    } else {
        mHosted[ix.transform].push_back(&collider);
    }
    // Outdates the marks MarkBelow left, or a node found empty earlier would hide this collider
    // from later moves.
    ++mHostingState;
    MarkDirty(collider);
}

void PhysicsWorld::Remove(Collider& collider) {
    auto& ix = collider.mIndex;
    if (!ix.registered) return;
    // NOTE: reached from the collider's destructor too, when its transform
    // may be gone already: nothing here may touch the transform itself.
    const auto slot = static_cast<std::uint32_t>(ix.slot);
    // Must come before the renumbering, while the slot still names this collider in its cells or
    // in mLarge.
    Unplace(slot);
    if (ix.dirtySlot != kClean) {
        // Blanked rather than erased: the other queued colliders hold their index into mDirty.
        // Sync skips the null.
        mDirty[ix.dirtySlot] = nullptr;
        ix.dirtySlot = kClean;
    }
    const auto last = static_cast<std::uint32_t>(mEntries.size() - 1);
    if (slot != last) Renumber(last, slot);
    mEntries.pop_back();
    mHot.pop_back();
    if (auto it = mHosted.find(ix.transform); it != mHosted.end()) {
        std::erase(it->second, &collider);
        // Taking the node out keeps mHosted free of transforms without colliders, which MarkBelow
        // would otherwise report as found.
        if (it->second.empty()) mSpareHosted.push_back(mHosted.extract(it));
    }
    ++mHostingState;
    ix.registered = false;
    ix.transform = nullptr;
}

// Moves entry `from` into the free slot `to`, and every reference to it.
void PhysicsWorld::Renumber(std::uint32_t from, std::uint32_t to) {
    Entry& moved = mEntries[to] = std::move(mEntries[from]);
    mHot[to] = mHot[from];
    moved.collider->mIndex.slot = to;
    // An entry still waiting for its first Sync is in no cell or list. Its place in mDirty needs
    // no change, since that queue holds pointers and Sync reads the slot afresh.
    if (!moved.placed) return;
    if (moved.large) {
        mLarge[moved.largeSlot] = to;
        return;
    }
    for (int x = moved.range.x0; x <= moved.range.x1; ++x) {
        for (int z = moved.range.z0; z <= moved.range.z1; ++z) {
            if (auto* cell = Cell(x, z, false)) cell->Replace(from, to);
        }
    }
}

void PhysicsWorld::MarkDirty(Collider& collider) {
    auto& ix = collider.mIndex;
    if (!ix.registered || ix.dirtySlot != kClean) return;
    ix.dirtySlot = mDirty.size();
    mDirty.push_back(&collider);
}

void PhysicsWorld::Sync() {
    for (Collider* c : mDirty) {
        if (!c) continue;
        // Reset so that a later change can queue the collider again.
        c->mIndex.dirtySlot = kClean;
        Reindex(static_cast<std::uint32_t>(c->mIndex.slot));
    }
    mDirty.clear();
}

// Floor, not truncation: a scaled value of -0.5 belongs to cell -1, where a plain cast would give
// 0. The clamp comes before the cast because converting a double outside the int range is
// undefined. The widest range is 2^30 + 1 cells a side, and the product of two such sides still
// fits in 64 bits.
int PhysicsWorld::CellIndex(float v) const {
    const double cell = std::floor(static_cast<double>(v) * mInvCellSize);
    return static_cast<int>(std::clamp(cell, -kCellLimit, kCellLimit));
}

// Refuses bounds with an infinite or NaN component, which have no cells. Reindex then treats the
// collider as large, and Query looks at every entry.
bool PhysicsWorld::RangeOf(const Bounds& bounds, CellRange& range) const {
    if (!Finite(bounds.min) || !Finite(bounds.max)) return false;
    range = {CellIndex(bounds.min.x), CellIndex(bounds.min.z), CellIndex(bounds.max.x),
             CellIndex(bounds.max.z)};
    return true;
}

void PhysicsWorld::Reindex(std::uint32_t slot) {
    Entry& e = mEntries[slot];
    Collider::WorldGeometry geometry = e.collider->ComputeWorldGeometry();
    e.shape = geometry.shape;
    mHot[slot].bounds = geometry.bounds;
    mHot[slot].trigger = e.collider->IsTrigger();
    CellRange range;
    const bool large = !RangeOf(geometry.bounds, range) || range.Count() > mSettings.maxCellsPerCollider;
    // Most small moves end here: shape, bounds and trigger flag are already fresh above, and the
    // cells stay as they are while the range is the same.
    if (e.placed && large == e.large && (large || range == e.range)) return;
    // Runs before large and range are overwritten, as it needs the old values to find where the
    // slot is listed.
    Unplace(slot);
    e.large = large;
    if (!large) e.range = range;
    Place(slot);
}

void PhysicsWorld::Place(std::uint32_t slot) {
    Entry& e = mEntries[slot];
    TB_ASSERT(!e.placed, "collider placed twice");
    e.placed = true;
    if (e.large) {
        e.largeSlot = static_cast<std::uint32_t>(mLarge.size());
        mLarge.push_back(slot);
        return;
    }
    // The result can be ignored: cells the grid could not be grown to cover are made in mCells by
    // the Cell calls below. It has to come first, since growing the grid moves the cell lists.
    Cover(e.range);
    for (int x = e.range.x0; x <= e.range.x1; ++x) {
        for (int z = e.range.z0; z <= e.range.z1; ++z) Cell(x, z, true)->Add(slot);
    }
}

// Looks in the grid for coordinates inside it and in the map for the others. With create set, an
// empty grid cell is counted as occupied at once, so the caller must add a slot to it.
PhysicsWorld::CellList* PhysicsWorld::Cell(int x, int z, bool create) {
    if (InGrid(x, z)) {
        auto& cell = mGrid[static_cast<std::size_t>(z - mGridZ0) * static_cast<std::size_t>(mGridW) +
                           static_cast<std::size_t>(x - mGridX0)];
        if (cell.Empty()) {
            if (!create) return nullptr;
            ++mGridOccupied;  // the caller fills it
        }
        return &cell;
    }
    if (!create) {
        auto it = mCells.find(CellKey(x, z));
        return it == mCells.end() ? nullptr : &it->second;
    }
    return &mCells[CellKey(x, z)];
}

// Call it only right after erasing from a cell that had slots: on a grid cell that was already
// empty it would lower mGridOccupied a second time.
void PhysicsWorld::DropCellIfEmpty(int x, int z) {
    if (InGrid(x, z)) {
        auto& cell = mGrid[static_cast<std::size_t>(z - mGridZ0) * static_cast<std::size_t>(mGridW) +
                           static_cast<std::size_t>(x - mGridX0)];
        if (cell.Empty()) --mGridOccupied;
        return;
    }
    auto it = mCells.find(CellKey(x, z));
    if (it != mCells.end() && it->second.Empty()) mCells.erase(it);
}

bool PhysicsWorld::Cover(const CellRange& range) {
    if (mGridW > 0 && InGrid(range.x0, range.z0) && InGrid(range.x1, range.z1)) return true;
    // Grown with room to spare on every side, so a collider drifting out
    // seldom rebuilds it.
    std::int64_t x0 = range.x0, z0 = range.z0, x1 = range.x1, z1 = range.z1;
    // The new area includes the old one, so no occupied grid cell is left out; the grid shrinks
    // only when Configure clears it.
    if (mGridW > 0) {
        x0 = std::min<std::int64_t>(x0, mGridX0);
        z0 = std::min<std::int64_t>(z0, mGridZ0);
        x1 = std::max<std::int64_t>(x1, static_cast<std::int64_t>(mGridX0) + mGridW - 1);
        z1 = std::max<std::int64_t>(z1, static_cast<std::int64_t>(mGridZ0) + mGridH - 1);
    }
    // For a first range of 0 to 3 the pad is 4 / 4 + 2 = 3, which gives cells -3 to 6, ten along
    // that axis.
    const std::int64_t padX = (x1 - x0 + 1) / 4 + 2, padZ = (z1 - z0 + 1) / 4 + 2;
    x0 -= padX;
    x1 += padX;
    z0 -= padZ;
    z1 += padZ;
    const std::int64_t w = x1 - x0 + 1, h = z1 - z0 + 1;
    // Nothing has been changed yet, so the old grid stays valid after a refusal.
    if (w * h > kMaxGridCells) return false;
    // Move every cell list into the new grid; the entries keep their ranges.
    std::vector<CellList> grid(static_cast<std::size_t>(w * h));
    auto moveIn = [&](int x, int z, CellList&& cell) {
        grid[static_cast<std::size_t>((z - z0) * w + (x - x0))] = std::move(cell);
    };
    for (int z = 0; z < mGridH; ++z) {
        for (int x = 0; x < mGridW; ++x) {
            auto& cell = mGrid[static_cast<std::size_t>(z) * static_cast<std::size_t>(mGridW) + static_cast<std::size_t>(x)];
            if (!cell.Empty()) moveIn(mGridX0 + x, mGridZ0 + z, std::move(cell));
        }
    }
    // Map cells that now lie inside the grid must move over, because Cell no longer looks in the
    // map for them. They add to mGridOccupied; those from the old grid were counted already.
    for (auto it = mCells.begin(); it != mCells.end();) {
        const int x = static_cast<int>(static_cast<std::uint32_t>(it->first >> 32));
        const int z = static_cast<int>(static_cast<std::uint32_t>(it->first));
        if (x >= x0 && x <= x1 && z >= z0 && z <= z1) {
            if (!it->second.Empty()) {
                moveIn(x, z, std::move(it->second));
                ++mGridOccupied;
            }
            it = mCells.erase(it);
        } else {
            ++it;
        }
    }
    mGrid = std::move(grid);
    mGridX0 = static_cast<int>(x0);
    mGridZ0 = static_cast<int>(z0);
    mGridW = static_cast<int>(w);
    mGridH = static_cast<int>(h);
    return true;
}

void PhysicsWorld::Unplace(std::uint32_t slot) {
    Entry& e = mEntries[slot];
    if (!e.placed) return;
    e.placed = false;
    if (e.large) {
        // The last large entry takes the freed position and is told its new index. When the slot
        // is itself the last, both assignments change nothing.
        const std::uint32_t last = mLarge.back();
        mLarge[e.largeSlot] = last;
        mEntries[last].largeSlot = e.largeSlot;
        mLarge.pop_back();
        return;
    }
    for (int x = e.range.x0; x <= e.range.x1; ++x) {
        for (int z = e.range.z0; z <= e.range.z1; ++z) {
            auto* cell = Cell(x, z, false);
            if (!cell) continue;
            cell->Erase(slot);
            // Empty cells go, so a shape that wanders off leaves no trail.
            DropCellIfEmpty(x, z);
        }
    }
}

// Goes from cheap to exact: the trigger flag and bounds in mHot settle most misses before the
// larger entry is read. The counter goes up first, so it includes candidates that are turned down.
void PhysicsWorld::Test(std::uint32_t slot, const Sphere& sphere) {
    ++mLastTested;
    const Hot& hot = mHot[slot];
    if (!mSettings.queriesHitTriggers && hot.trigger) return;
    if (!Overlaps(hot.bounds, sphere)) return;
    const Entry& e = mEntries[slot];
    if (std::visit([&sphere](const auto& shape) { return Overlaps(shape, sphere); }, e.shape)) {
        __builtin_prefetch(e.ref.Key());
        mHits.push_back(slot);
    }
}

std::size_t PhysicsWorld::Query(const Sphere& sphere, std::vector<Ref<Collider>>& results) {
    results.clear();
    mHits.clear();
    mLastTested = 0;
    // A rejected sphere leaves results empty and the dirty queue untouched.
    if (!Finite(sphere.center) || !std::isfinite(sphere.radius) || sphere.radius < 0.0f) return 0;
    Sync();

    CellRange range;
    // A finite sphere can still have bounds that overflow to infinity, which RangeOf refuses.
    // Otherwise the cells are weighed against the entries: a range of 10 x 10 cells over 60
    // colliders scans the 60 entries, large ones included.
    if (!RangeOf(BoundsOf(sphere), range) ||
        range.Count() > static_cast<std::int64_t>(mEntries.size())) {
        // Wider than the whole index: looking at everything is cheaper.
        for (std::uint32_t slot = 0; slot < mEntries.size(); ++slot) Test(slot, sphere);
    } else {
        // The candidates first, then their tests: the memory each needs is
        // asked for ahead, so the cache misses of a large index overlap
        // instead of following one another.
        if (mGridW > 0) {
            for (int z = std::max(range.z0, mGridZ0); z <= std::min(range.z1, mGridZ0 + mGridH - 1); ++z) {
                for (int x = std::max(range.x0, mGridX0); x <= std::min(range.x1, mGridX0 + mGridW - 1); ++x)
                    __builtin_prefetch(&mGrid[static_cast<std::size_t>(z - mGridZ0) * static_cast<std::size_t>(mGridW) +
                                              static_cast<std::size_t>(x - mGridX0)]);
            }
        }
        mCandidates.clear();
        for (int z = range.z0; z <= range.z1; ++z) {
            for (int x = range.x0; x <= range.x1; ++x) {
                if (const auto* cell = Cell(x, z, false))
                    cell->ForEach([this](std::uint32_t slot) { mCandidates.push_back(slot); });
            }
        }
        // A collider over several cells is listed in each: keep one. The
        // lists are short, so a linear search beats sorting them.
        std::size_t kept = 0;
        // Compacts in place: the first `kept` elements are the distinct slots so far, and kept
        // never passes i. The slots 4, 7, 4 become 4, 7.
        for (std::size_t i = 0; i < mCandidates.size(); ++i) {
            const std::uint32_t slot = mCandidates[i];
            if (std::find(mCandidates.begin(), mCandidates.begin() + static_cast<std::ptrdiff_t>(kept), slot) ==
                mCandidates.begin() + static_cast<std::ptrdiff_t>(kept))
                mCandidates[kept++] = slot;
        }
        mCandidates.resize(kept);
        for (std::uint32_t slot : mCandidates) {
            __builtin_prefetch(&mHot[slot]);
            __builtin_prefetch(&mEntries[slot]);
        }
        for (std::uint32_t slot : mCandidates) Test(slot, sphere);
        // Large colliders are in no cell, so they cannot repeat a candidate.
        for (std::uint32_t slot : mLarge) Test(slot, sphere);
    }

    // Slots change on removal and cell order changes with movement, so hits are sorted by creation
    // order to give a stable result.
    std::sort(mHits.begin(), mHits.end(), [this](std::uint32_t a, std::uint32_t b) {
        return mEntries[a].order < mEntries[b].order;
    });
    for (std::uint32_t slot : mHits) {
        // A collider whose object is being destroyed stays in the index
        // until its OnDisable, which may come after other callbacks that ask.
        if (const Ref<Collider>& ref = mEntries[slot].ref) results.push_back(ref);
    }
    return results.size();
}

void PhysicsWorld::Configure(const PhysicsSettings& settings) {
    TB_ASSERT(std::isfinite(settings.cellSize) && settings.cellSize > 0.0f,
              "physics cell size must be positive");
    TB_ASSERT(settings.maxCellsPerCollider >= 1, "physics maxCellsPerCollider must be at least 1");
    mSettings = settings;
    mInvCellSize = 1.0f / settings.cellSize;
    mCells.clear();
    mGrid.clear();
    mGridX0 = mGridZ0 = mGridW = mGridH = 0;
    mGridOccupied = 0;
    mLarge.clear();
    for (Entry& e : mEntries) {
        // The lists were cleared above, so the flag is reset by hand; otherwise Unplace would look
        // for the slot in lists that are gone. Each range was in units of the old cell size, so
        // every collider is queued and placed anew.
        e.placed = false;
        MarkDirty(*e.collider);
    }
    Sync();
}

// Does not sync: colliders still queued count in the total, but their cells are those of the last
// Sync.
PhysicsStats PhysicsWorld::Stats() const {
    return {.colliders = mEntries.size(),
            .cells = mGridOccupied + mCells.size(),
            .largeColliders = mLarge.size(),
            .lastQueryTested = mLastTested};
}

}  // namespace engine::detail

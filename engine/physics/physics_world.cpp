#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assert.h"
#include "engine/core/transform.h"

namespace engine::detail {

namespace {

constexpr std::size_t kClean = static_cast<std::size_t>(-1);
// Cell indices are clamped to this, so ranges and their sizes stay in range
// however far out a shape is.
constexpr double kCellLimit = 1 << 29;

std::uint64_t CellKey(int x, int z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
           static_cast<std::uint32_t>(z);
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

PhysicsWorld& World() {
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() {
    Transform::SetPoseListener(&PhysicsWorld::OnPoseChanged);
}

void PhysicsWorld::OnPoseChanged(Transform& transform) {
    PhysicsWorld& world = World();
    if (!world.mHosted.empty()) world.MarkSubtreeDirty(transform);
}

void PhysicsWorld::MarkSubtreeDirty(Transform& root) {
    mWalk.clear();
    mWalk.push_back(&root);
    while (!mWalk.empty()) {
        Transform* t = mWalk.back();
        mWalk.pop_back();
        if (auto it = mHosted.find(t); it != mHosted.end()) {
            for (Collider* c : it->second) MarkDirty(*c);
        }
        mWalk.insert(mWalk.end(), t->Children().begin(), t->Children().end());
    }
}

void PhysicsWorld::Add(Collider& collider) {
    auto& ix = collider.mIndex;
    if (ix.registered) return;
    ix.registered = true;
    ix.transform = &collider.GetTransform();
    ix.slot = mEntries.size();
    Entry& e = mEntries.emplace_back();
    e.collider = &collider;
    e.order = collider.InstanceId();
    mHosted[ix.transform].push_back(&collider);
    MarkDirty(collider);
}

void PhysicsWorld::Remove(Collider& collider) {
    auto& ix = collider.mIndex;
    if (!ix.registered) return;
    // NOTE: reached from the collider's destructor too, when its transform
    // may be gone already: nothing here may touch the transform itself.
    const auto slot = static_cast<std::uint32_t>(ix.slot);
    Unplace(slot);
    if (ix.dirtySlot != kClean) {
        mDirty[ix.dirtySlot] = nullptr;
        ix.dirtySlot = kClean;
    }
    const auto last = static_cast<std::uint32_t>(mEntries.size() - 1);
    if (slot != last) Renumber(last, slot);
    mEntries.pop_back();
    if (auto it = mHosted.find(ix.transform); it != mHosted.end()) {
        std::erase(it->second, &collider);
        if (it->second.empty()) mHosted.erase(it);
    }
    ix.registered = false;
    ix.transform = nullptr;
}

// Moves entry `from` into the free slot `to`, and every reference to it.
void PhysicsWorld::Renumber(std::uint32_t from, std::uint32_t to) {
    Entry& moved = mEntries[to] = std::move(mEntries[from]);
    moved.collider->mIndex.slot = to;
    if (!moved.placed) return;
    if (moved.large) {
        mLarge[moved.largeSlot] = to;
        return;
    }
    for (int x = moved.range.x0; x <= moved.range.x1; ++x) {
        for (int z = moved.range.z0; z <= moved.range.z1; ++z) {
            auto& cell = mCells[CellKey(x, z)];
            std::replace(cell.begin(), cell.end(), from, to);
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
        c->mIndex.dirtySlot = kClean;
        Reindex(static_cast<std::uint32_t>(c->mIndex.slot));
    }
    mDirty.clear();
}

int PhysicsWorld::CellIndex(float v) const {
    const double cell = std::floor(static_cast<double>(v) * mInvCellSize);
    return static_cast<int>(std::clamp(cell, -kCellLimit, kCellLimit));
}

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
    e.bounds = geometry.bounds;
    e.trigger = e.collider->IsTrigger();
    CellRange range;
    const bool large = !RangeOf(e.bounds, range) || range.Count() > mSettings.maxCellsPerCollider;
    if (e.placed && large == e.large && (large || range == e.range)) return;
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
    for (int x = e.range.x0; x <= e.range.x1; ++x) {
        for (int z = e.range.z0; z <= e.range.z1; ++z) mCells[CellKey(x, z)].push_back(slot);
    }
}

void PhysicsWorld::Unplace(std::uint32_t slot) {
    Entry& e = mEntries[slot];
    if (!e.placed) return;
    e.placed = false;
    if (e.large) {
        const std::uint32_t last = mLarge.back();
        mLarge[e.largeSlot] = last;
        mEntries[last].largeSlot = e.largeSlot;
        mLarge.pop_back();
        return;
    }
    for (int x = e.range.x0; x <= e.range.x1; ++x) {
        for (int z = e.range.z0; z <= e.range.z1; ++z) {
            auto it = mCells.find(CellKey(x, z));
            if (it == mCells.end()) continue;
            auto& cell = it->second;
            if (auto pos = std::find(cell.begin(), cell.end(), slot); pos != cell.end()) {
                *pos = cell.back();
                cell.pop_back();
            }
            // Empty cells go, so a shape that wanders off leaves no trail.
            if (cell.empty()) mCells.erase(it);
        }
    }
}

void PhysicsWorld::Test(std::uint32_t slot, const Sphere& sphere) {
    ++mLastTested;
    const Entry& e = mEntries[slot];
    if (!mSettings.queriesHitTriggers && e.trigger) return;
    if (!Overlaps(e.bounds, sphere)) return;
    if (std::visit([&sphere](const auto& shape) { return Overlaps(shape, sphere); }, e.shape))
        mHits.push_back(slot);
}

std::size_t PhysicsWorld::Query(const Sphere& sphere, std::vector<Ref<Collider>>& results) {
    results.clear();
    mHits.clear();
    mLastTested = 0;
    if (!Finite(sphere.center) || !std::isfinite(sphere.radius) || sphere.radius < 0.0f) return 0;
    Sync();
    if (++mMark == 0) {
        for (Entry& e : mEntries) e.mark = 0;
        mMark = 1;
    }

    CellRange range;
    if (!RangeOf(BoundsOf(sphere), range) ||
        range.Count() > static_cast<std::int64_t>(mEntries.size())) {
        // Wider than the whole index: looking at everything is cheaper.
        for (std::uint32_t slot = 0; slot < mEntries.size(); ++slot) Test(slot, sphere);
    } else {
        for (int x = range.x0; x <= range.x1; ++x) {
            for (int z = range.z0; z <= range.z1; ++z) {
                auto it = mCells.find(CellKey(x, z));
                if (it == mCells.end()) continue;
                for (std::uint32_t slot : it->second) {
                    if (mEntries[slot].mark == mMark) continue;
                    mEntries[slot].mark = mMark;
                    Test(slot, sphere);
                }
            }
        }
        for (std::uint32_t slot : mLarge) Test(slot, sphere);
    }

    std::sort(mHits.begin(), mHits.end(), [this](std::uint32_t a, std::uint32_t b) {
        return mEntries[a].order < mEntries[b].order;
    });
    for (std::uint32_t slot : mHits) {
        // A collider whose object is being destroyed stays in the index
        // until its OnDisable, which may come after other callbacks that ask.
        Collider* c = mEntries[slot].collider;
        if (!c->IsDestroyed()) results.emplace_back(c);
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
    mLarge.clear();
    for (Entry& e : mEntries) {
        e.placed = false;
        MarkDirty(*e.collider);
    }
    Sync();
}

PhysicsStats PhysicsWorld::Stats() const {
    return {.colliders = mEntries.size(),
            .cells = mCells.size(),
            .largeColliders = mLarge.size(),
            .lastQueryTested = mLastTested};
}

}  // namespace engine::detail

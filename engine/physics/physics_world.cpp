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
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

PhysicsWorld& World() {
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() { Transform::SetPoseListener(&PhysicsWorld::OnPoseChanged); }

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
    ix.placed = false;
    ix.mark = 0;
    ix.transform = &collider.GetTransform();
    ix.slot = mAll.size();
    mAll.push_back(&collider);
    mHosted[ix.transform].push_back(&collider);
    MarkDirty(collider);
}

void PhysicsWorld::Remove(Collider& collider) {
    auto& ix = collider.mIndex;
    if (!ix.registered) return;
    // NOTE: reached from the collider's destructor too, when its transform
    // may be gone already: nothing here may touch the transform itself.
    Unplace(collider);
    if (ix.dirtySlot != kClean) {
        mDirty[ix.dirtySlot] = nullptr;
        ix.dirtySlot = kClean;
    }
    Collider* last = mAll.back();
    mAll[ix.slot] = last;
    last->mIndex.slot = ix.slot;
    mAll.pop_back();
    if (auto it = mHosted.find(ix.transform); it != mHosted.end()) {
        std::erase(it->second, &collider);
        if (it->second.empty()) mHosted.erase(it);
    }
    ix.registered = false;
    ix.transform = nullptr;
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
        Reindex(*c);
    }
    mDirty.clear();
}

int PhysicsWorld::CellIndex(float v) const {
    const double cell = std::floor(static_cast<double>(v) * mInvCellSize);
    return static_cast<int>(std::clamp(cell, -kCellLimit, kCellLimit));
}

bool PhysicsWorld::RangeOf(const Bounds& bounds, CellRange& range) const {
    if (!Finite(bounds.min) || !Finite(bounds.max)) return false;
    range = {CellIndex(bounds.min.x), CellIndex(bounds.min.z), CellIndex(bounds.max.x), CellIndex(bounds.max.z)};
    return true;
}

void PhysicsWorld::Reindex(Collider& collider) {
    auto& ix = collider.mIndex;
    ix.geometry = collider.ComputeWorldGeometry();
    CellRange range;
    const bool large = !RangeOf(ix.geometry.bounds, range) || range.Count() > mSettings.maxCellsPerCollider;
    if (ix.placed && large == ix.large &&
        (large || (range.x0 == ix.x0 && range.z0 == ix.z0 && range.x1 == ix.x1 && range.z1 == ix.z1))) {
        return;
    }
    Unplace(collider);
    ix.large = large;
    if (!large) {
        ix.x0 = range.x0;
        ix.z0 = range.z0;
        ix.x1 = range.x1;
        ix.z1 = range.z1;
    }
    Place(collider);
}

void PhysicsWorld::Place(Collider& collider) {
    auto& ix = collider.mIndex;
    TB_ASSERT(!ix.placed, "collider placed twice");
    ix.placed = true;
    if (ix.large) {
        ix.largeSlot = mLarge.size();
        mLarge.push_back(&collider);
        return;
    }
    for (int x = ix.x0; x <= ix.x1; ++x) {
        for (int z = ix.z0; z <= ix.z1; ++z) mCells[CellKey(x, z)].push_back(&collider);
    }
}

void PhysicsWorld::Unplace(Collider& collider) {
    auto& ix = collider.mIndex;
    if (!ix.placed) return;
    ix.placed = false;
    if (ix.large) {
        Collider* last = mLarge.back();
        mLarge[ix.largeSlot] = last;
        last->mIndex.largeSlot = ix.largeSlot;
        mLarge.pop_back();
        return;
    }
    for (int x = ix.x0; x <= ix.x1; ++x) {
        for (int z = ix.z0; z <= ix.z1; ++z) {
            auto it = mCells.find(CellKey(x, z));
            if (it == mCells.end()) continue;
            auto& cell = it->second;
            if (auto pos = std::find(cell.begin(), cell.end(), &collider); pos != cell.end()) {
                *pos = cell.back();
                cell.pop_back();
            }
            // Empty cells go, so a shape that wanders off leaves no trail.
            if (cell.empty()) mCells.erase(it);
        }
    }
}

void PhysicsWorld::Test(Collider& collider, const Sphere& sphere) {
    ++mLastTested;
    if (collider.IsDestroyed()) return;
    if (!mSettings.queriesHitTriggers && collider.IsTrigger()) return;
    const auto& geometry = collider.mIndex.geometry;
    if (!Overlaps(geometry.bounds, sphere)) return;
    const bool hit = std::visit([&sphere](const auto& shape) { return Overlaps(shape, sphere); }, geometry.shape);
    if (hit) mHits.push_back(&collider);
}

std::size_t PhysicsWorld::Query(const Sphere& sphere, std::vector<Ref<Collider>>& results) {
    results.clear();
    mHits.clear();
    mLastTested = 0;
    if (!Finite(sphere.center) || !std::isfinite(sphere.radius) || sphere.radius < 0.0f) return 0;
    Sync();
    if (++mMark == 0) {
        for (Collider* c : mAll) c->mIndex.mark = 0;
        mMark = 1;
    }

    CellRange range;
    if (!RangeOf(BoundsOf(sphere), range) || range.Count() > static_cast<std::int64_t>(mAll.size())) {
        // Wider than the whole index: looking at everything is cheaper.
        for (Collider* c : mAll) Test(*c, sphere);
    } else {
        for (int x = range.x0; x <= range.x1; ++x) {
            for (int z = range.z0; z <= range.z1; ++z) {
                auto it = mCells.find(CellKey(x, z));
                if (it == mCells.end()) continue;
                for (Collider* c : it->second) {
                    if (c->mIndex.mark == mMark) continue;
                    c->mIndex.mark = mMark;
                    Test(*c, sphere);
                }
            }
        }
        for (Collider* c : mLarge) Test(*c, sphere);
    }

    std::sort(mHits.begin(), mHits.end(), [](const Collider* a, const Collider* b) {
        return a->InstanceId() < b->InstanceId();
    });
    for (Collider* c : mHits) results.emplace_back(c);
    return results.size();
}

void PhysicsWorld::Configure(const PhysicsSettings& settings) {
    TB_ASSERT(std::isfinite(settings.cellSize) && settings.cellSize > 0.0f, "physics cell size must be positive");
    TB_ASSERT(settings.maxCellsPerCollider >= 1, "physics maxCellsPerCollider must be at least 1");
    mSettings = settings;
    mInvCellSize = 1.0f / settings.cellSize;
    mCells.clear();
    mLarge.clear();
    for (Collider* c : mAll) {
        c->mIndex.placed = false;
        MarkDirty(*c);
    }
    Sync();
}

PhysicsStats PhysicsWorld::Stats() const {
    return {.colliders = mAll.size(), .cells = mCells.size(), .largeColliders = mLarge.size(), .lastQueryTested = mLastTested};
}

}  // namespace engine::detail

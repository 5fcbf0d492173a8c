/*
 * Keeps tanks in a list in first-added order, with a map from handle to list position, and bullets
 * in a list sorted by handle. A separate age queue remembers the order in which bullets came, so
 * that AddBullet can end the oldest when the cap is reached. Removing a bullet leaves its queue
 * entry behind, so entries are checked against the bullet list before one is ended.
 */
#include "world/tank_actor_manager.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "world/i_bullet.h"
#include "world/i_tank_actor.h"

namespace world {

std::vector<std::pair<int, engine::Ref<ITankActor>>>& TankActorManager::TankOrder() {
    static std::vector<std::pair<int, engine::Ref<ITankActor>>> order;
    return order;
}

std::unordered_map<int, std::size_t>& TankActorManager::TankIndex() {
    static std::unordered_map<int, std::size_t> index;
    return index;
}

TankActorManager::BulletList& TankActorManager::Bullets() {
    static BulletList bullets;
    return bullets;
}

TankActorManager::BulletList::iterator TankActorManager::FindBullet(int iHandle) {
    BulletList& bullets = Bullets();
    // With handles 3, 7 and 9, a search for 8 stops at 9; the handle differs, so the result is
    // end().
    const auto it = std::lower_bound(bullets.begin(), bullets.end(), iHandle,
                                     [](const auto& entry, int handle) { return entry.first < handle; });
    return it != bullets.end() && it->first == iHandle ? it : bullets.end();
}

void TankActorManager::AddPlayer(const engine::Ref<ITankActor>& entity) {
    if (!entity) return;
    const int handle = entity->GetHandle();
    // The size before the append is the new tank's position: a third tank gets 2. Positions stay
    // valid because tanks are never erased singly.
    auto [it, added] = TankIndex().try_emplace(handle, TankOrder().size());
    if (added) {
        TankOrder().emplace_back(handle, entity);
    } else {
        TankOrder()[it->second].second = entity;
    }
}

engine::Ref<ITankActor> TankActorManager::GetPlayer(int iHandle) {
    auto it = TankIndex().find(iHandle);
    if (it == TankIndex().end()) return {};
    return TankOrder()[it->second].second;
}

engine::RingQueue<TankActorManager::AgeEntry>& TankActorManager::BulletAge() {
    static engine::RingQueue<AgeEntry> age;
    return age;
}

// A handle taken over by another bullet makes the older entry stale, hence the identity test as
// well as the look-up.
bool TankActorManager::Live(const AgeEntry& entry) {
    if (!entry.bullet) return false;
    const auto it = FindBullet(entry.handle);
    return it != Bullets().end() && it->second.SameAs(entry.bullet);
}

namespace {
bool gBulletCapLogged = false;
}

void TankActorManager::EndOldestBullet() {
    auto& age = BulletAge();
    while (!age.empty()) {
        // Copied, because pop_front removes the queue's own entry while the bullet is still needed
        // below.
        const AgeEntry entry = age.front();
        age.pop_front();
        if (!Live(entry)) continue;
        const engine::Ref<IBullet>& oldest = entry.bullet;
        if (!gBulletCapLogged) {
            gBulletCapLogged = true;
            engine::Log::Warning("battle", "Too Many Bullets|{}: the oldest are ended", kMaxLiveBullets);
        }
        RemoveBullet(oldest);
        engine::Object::Destroy(engine::Ref<engine::GameObject>(&oldest->GetGameObject()));
        return;
    }
}

void TankActorManager::AddBullet(const engine::Ref<IBullet>& move) {
    if (!move) return;
    auto& bullets = Bullets();
    auto& age = BulletAge();
    // Replacing a registered handle adds no entry, so it needs no room.
    if (FindBullet(move->GetHandle()) == bullets.end() && bullets.size() >= kMaxLiveBullets) {
        // Entries of bullets that a scene change destroyed still count here.
        std::erase_if(bullets, [](const auto& entry) { return !entry.second; });
        while (bullets.size() >= kMaxLiveBullets && !age.empty()) EndOldestBullet();
    }
    const int handle = move->GetHandle();
    // Searched afresh, since the erasures above may have moved entries; the result is also the
    // insertion point that keeps the list sorted.
    const auto at = std::lower_bound(bullets.begin(), bullets.end(), handle,
                                     [](const auto& entry, int h) { return entry.first < h; });
    if (at != bullets.end() && at->first == handle) {
        at->second = move;
    } else {
        bullets.emplace(at, handle, move);  // new handles grow: mostly at the end
    }
    // With 10 bullets registered, stale entries are swept once the queue holds more than 84.
    age.push_back({handle, move});
    // Keep the age list near the live count however bullets end.
    if (age.size() > 2 * bullets.size() + 64) age.erase_if([](const AgeEntry& e) { return !Live(e); });
}

engine::Ref<IBullet> TankActorManager::GetBullet(int iHandle) {
    auto it = FindBullet(iHandle);
    if (it == Bullets().end()) return {};
    return it->second;
}

void TankActorManager::RemoveBullet(const engine::Ref<IBullet>& move) {
    if (!move) return;
    auto it = FindBullet(move->GetHandle());
    if (it != Bullets().end()) Bullets().erase(it);
}

std::vector<engine::Ref<ITankActor>> TankActorManager::GetAllTank() {
    std::vector<engine::Ref<ITankActor>> all;
    all.reserve(TankOrder().size());
    // Destroyed tanks are copied too, so callers must test each Ref.
    for (const auto& [handle, tank] : TankOrder()) all.push_back(tank);
    return all;
}

void TankActorManager::GetAllTank(std::vector<engine::Ref<ITankActor>>& out) {
    out.clear();
    for (const auto& [handle, tank] : TankOrder()) out.push_back(tank);
}

engine::Ref<ITankActor> TankActorManager::GetLocalPlayer() {
    for (const auto& [handle, tank] : TankOrder()) {
        if (tank && tank->IsLocalPlayer()) return tank;
    }
    return {};
}

void TankActorManager::Clear(CacheMode cache) {
    // List and map are emptied together, as the map's positions refer to the list.
    TankOrder().clear();
    TankIndex().clear();
    mScJoinMsg.reset();
    if (cache == CacheMode::Drop && mCacheMsgList) {
        // Emptied before release, so anyone else sharing the list sees no messages either.
        mCacheMsgList->clear();
        mCacheMsgList.reset();
    }
}

void TankActorManager::Reset() {
    Clear(CacheMode::Drop);
    Bullets().clear();
    BulletAge().clear();
    gBulletCapLogged = false;
}

}  // namespace world

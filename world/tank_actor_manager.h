#pragma once

// The registry of the battle world: every tank and bullet on this client,
// keyed by the server's entity handle, plus the join reply and the cache of
// messages that arrived after it, which bridge the gap until the battle
// scene has created its objects.
//
// Entries are not removed when their scene objects die: every lookup result
// is a Ref, tested before use. Main thread only.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/ring_queue.h"
#include "gsproto.pb.h"

namespace world {

class ITankActor;
class IBullet;

using MessagePtr = std::shared_ptr<GSProto::SCMessage>;
using MessageList = std::vector<MessagePtr>;

// What Clear does with the message cache.
enum class CacheMode { Drop, Keep };

class TankActorManager {
public:
    // The accepted fast-join reply, until tank creation takes it; null = none.
    static inline MessagePtr mScJoinMsg;
    // Messages received after the join reply, in arrival order, until the
    // local tank's first frame replays them; null = none.
    static inline std::shared_ptr<MessageList> mCacheMsgList;

    // Stores the tank under its handle (read from it now), replacing an
    // existing entry; a new handle goes to the end of the enumeration order.
    static void AddPlayer(const engine::Ref<ITankActor>& entity);
    static engine::Ref<ITankActor> GetPlayer(int iHandle);
    // At most this many bullets live on the client; a server that announces
    // more without ending them has the oldest ended first.
    static constexpr std::size_t kMaxLiveBullets = 2048;

    // Stores the bullet under its handle. A new handle beyond
    // kMaxLiveBullets live bullets ends the oldest one first (destroyed
    // without an explosion; one log line for the run).
    static void AddBullet(const engine::Ref<IBullet>& move);
    static engine::Ref<IBullet> GetBullet(int iHandle);
    // Removes the entry under the bullet's handle, whatever it holds.
    static void RemoveBullet(const engine::Ref<IBullet>& move);
    // A snapshot in the order handles were first added.
    static std::vector<engine::Ref<ITankActor>> GetAllTank();
    // The same snapshot into `out`, reusing its storage (per-frame readers).
    static void GetAllTank(std::vector<engine::Ref<ITankActor>>& out);
    // The first stored tank, in enumeration order, flagged local and present.
    static engine::Ref<ITankActor> GetLocalPlayer();
    // Empties the tank map and drops the join reply; drops the cache too
    // unless told to keep it. Bullets are not touched.
    static void Clear(CacheMode cache = CacheMode::Drop);

    // Every bullet entry, in the order of their handles (for the trace).
    using BulletList = std::vector<std::pair<int, engine::Ref<IBullet>>>;
    static const BulletList& AllBullets() { return Bullets(); }
    static std::size_t TankCount() { return TankOrder().size(); }

    // Back to the state at start-up, bullets included. For test fixtures
    // (the bullets' own statics are BulletMove::ResetStatics).
    static void Reset();

private:
    static std::vector<std::pair<int, engine::Ref<ITankActor>>>& TankOrder();
    static std::unordered_map<int, std::size_t>& TankIndex();
    // Sorted by handle: a look-up reads a few lines of one array, and a
    // bullet's entry costs no allocation once a battle has had as many.
    static BulletList& Bullets();
    static BulletList::iterator FindBullet(int iHandle);
    // Bullets in the order they were added, with the handle each was added
    // under; an entry goes stale when its bullet is no longer registered
    // under that handle (ended, or a pooled bullet back under another one)
    // and is dropped lazily.
    struct AgeEntry {
        int handle = 0;
        engine::Ref<IBullet> bullet;
    };
    static engine::RingQueue<AgeEntry>& BulletAge();
    static bool Live(const AgeEntry& entry);
    static void EndOldestBullet();
};

}  // namespace world

#pragma once

// Replay of a remote tank from the server's replicated moves.
//
// Each move runs over its own duration, from wherever the tank stood when it
// began to the move's end position; several short moves can finish in one
// frame. Moves come in batches, one a server write, a little early or late:
// between two batches the backlog (the moves still to play) runs down, and
// a batch fills it again. Hurrying through that would make the tank run
// ahead and then wait for the next batch, so the replay only hurries for
// lag that persists: the least backlog seen just before the batches of
// about the last second, above an allowance for the link's jitter (how much
// longer than usual the longest wait for a batch of the last few seconds
// was). The clock then runs
// at 1.1x, or at 2x, 3x or 4x when more than 0.1, 0.5 or 1.0 s of that lag
// waits. A backlog far beyond any batch and its jitter (moves held up and
// then let go at once) counts as lag at once, and what was seen before it
// no longer counts. A tank that starts off waits
// the allowance first, as far behind as it will run.
//
// Moves come from the server and are checked on the way in: one without an
// end position, or with a NaN or infinite value, is refused; a negative
// duration counts as 0 and one over kMaxMoveSeconds as kMaxMoveSeconds, so
// no single move can stall or reverse the replay. A backlog over
// kMaxBacklogSeconds or kMaxBacklogMoves is cut to its newest moves: the
// tank snaps to where the dropped ones end and replays the rest.

#include <array>
#include <cstddef>
#include <optional>

#include "engine/core/ring_queue.h"
#include "engine/math/vector.h"
#include "gsproto.pb.h"

namespace movement {

class RemoteReplay {
public:
    // The longest a single replicated move may take.
    static constexpr float kMaxMoveSeconds = 1.0f;
    // A backlog beyond either bound is cut down to at most kKeepSeconds
    // and kKeepMoves of its newest moves.
    static constexpr float kMaxBacklogSeconds = 3.0f;
    static constexpr std::size_t kMaxBacklogMoves = 512;
    static constexpr float kKeepSeconds = 0.5f;
    static constexpr std::size_t kKeepMoves = 32;
    // How far back a lag must have lasted to count.
    static constexpr float kPersistSeconds = 1.0f;
    // The jitter allowance is taken over this long a stretch of batches, and
    // is at most kMaxAllowance.
    static constexpr float kAllowanceSeconds = 4.0f;
    static constexpr float kMaxAllowance = 0.25f;
    // Until this many batches are seen, the allowance is kFirstAllowance.
    static constexpr std::size_t kLearnBatches = 8;
    static constexpr float kFirstAllowance = 0.05f;
    // A backlog this much above the allowance is more than a batch and its
    // jitter can leave: lag at once.
    static constexpr float kBeyondBatchSeconds = 0.25f;
    static constexpr float kDrainRate = 1.1f;

    struct Move {
        engine::Vector3 pos{0.0f};
        float deltaTime = 0.0f;
        float rotation = 0.0f;
        float shootRotation = 0.0f;
    };

    // Where the tank is after a step, and its headings (server headings,
    // applied as they are).
    struct Pose {
        engine::Vector3 position{0.0f};
        float rotation = 0.0f;
        float shootRotation = 0.0f;
    };

    enum class Refusal { None, NoPosition, NotFinite };

    // A checked move, or the reason it is refused.
    static std::optional<Move> FromItem(const GSProto::ReplicateMoveItem& item, Refusal* why = nullptr);

    // How fast the replay clock runs with `lagSeconds` of lag to drain.
    static float CatchUpRate(float lagSeconds);

    // Queues a move; true when this cut the backlog.
    bool Add(const Move& move);
    // Drops the queued moves, the batches seen and the clock; the current move stays.
    void ClearQueue();
    // Drops the queue, the current move and the clock.
    void Clear();

    // Advances the replay by a frame of `dt` seconds for a tank now at
    // `position`. Empty when nothing is being replayed.
    std::optional<Pose> Step(float dt, engine::Vector3 position);

    std::size_t QueuedCount() const { return mQueue.size(); }
    // The duration of the queued moves, the current one not included.
    float QueuedSeconds() const;
    // The queued moves and what is left of the current one: how far the
    // tank is shown behind the newest position received.
    float Backlog() const;
    // The lag the replay drains now (see above); 0 when none.
    float Lag() const;
    // The jitter allowance of the last second's batches.
    float Allowance() const;
    // How long ago the tank's shown position arrived: since its newest
    // batch, plus the backlog. 0 while nothing is replayed.
    float ShownDelay() const;
    bool HasCurrent() const { return mCurrent.has_value(); }
    bool Replaying() const { return mCurrent.has_value() || !mQueue.empty(); }
    float PassTime() const { return mSimPassTime; }

private:
    // A batch of moves came in (the first move added in a frame).
    struct Batch {
        double mAt = 0.0;      // replay clock
        float mBefore = 0.0f;  // the backlog just before it
        float mGap = -1.0f;    // since the batch before; negative for the first
    };
    static constexpr std::size_t kBatches = 128;

    void NoteBatch();
    // The batches of the last `seconds`, newest first, through `fn`.
    template <typename Fn>
    void ForRecentBatches(float seconds, Fn fn) const;

    engine::RingQueue<Move> mQueue;
    std::optional<Move> mCurrent;
    double mQueuedSeconds = 0.0;
    float mSimPassTime = 0.0f;
    engine::Vector3 mOrgPosition{0.0f};

    double mClock = 0.0;
    std::array<Batch, kBatches> mBatches{};
    std::size_t mBatchCount = 0;  // kept, up to kBatches
    std::size_t mBatchNext = 0;   // where the next one goes
    double mStartAt = 0.0;        // replay clock the replay starts off at
    double mBeyondAt = -1.0;      // when the backlog was last beyond any batch
};

}  // namespace movement

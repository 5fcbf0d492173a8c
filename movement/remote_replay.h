#pragma once

// Replay of a remote tank from the server's replicated moves.
//
// Each move runs over its own duration, from wherever the tank stood when it
// began to the move's end position. The replay clock runs at 1x while less
// than one server tick of moves waits behind the current one, at 1.1x up to
// 0.1 s, and at 2x, 3x or 4x when more than 0.1, 0.5 or 1.0 s wait; several
// short moves can finish in one frame.
//
// Moves come from the server and are checked on the way in: one without an
// end position, or with a NaN or infinite value, is refused; a negative
// duration counts as 0 and one over kMaxMoveSeconds as kMaxMoveSeconds, so
// no single move can stall or reverse the replay. A backlog over
// kMaxBacklogSeconds or kMaxBacklogMoves is cut to its newest moves: the
// tank snaps to where the dropped ones end and replays the rest.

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
    // The server replicates once a tick; more than that queued is lag.
    static constexpr float kServerTickSeconds = static_cast<float>(GSProto::LOGIC_FRAMETIME) / 1000.0f;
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

    // How fast the replay clock runs with `queuedSeconds` of moves waiting.
    static float CatchUpRate(float queuedSeconds);

    // Queues a move; true when this cut the backlog.
    bool Add(const Move& move);
    // Drops the queued moves and resets the clock; the current move stays.
    void ClearQueue();
    // Drops the queue, the current move and the clock.
    void Clear();

    // Advances the replay by a frame of `dt` seconds for a tank now at
    // `position`. Empty when nothing is being replayed.
    std::optional<Pose> Step(float dt, engine::Vector3 position);

    std::size_t QueuedCount() const { return mQueue.size(); }
    // The duration of the queued moves, the current one not included.
    float QueuedSeconds() const;
    bool HasCurrent() const { return mCurrent.has_value(); }
    float PassTime() const { return mSimPassTime; }

private:
    engine::RingQueue<Move> mQueue;
    std::optional<Move> mCurrent;
    double mQueuedSeconds = 0.0;
    float mSimPassTime = 0.0f;
    engine::Vector3 mOrgPosition{0.0f};
};

}  // namespace movement

#pragma once

// Gameplay constants of the development server. Those the client relies on
// too live in rules/game_rules.h and are brought in here; the rest are the
// server's own judgement of what a client may do.

#include <cstddef>

#include "rules/game_rules.h"

namespace server {

using rules::kBulletDamage;
using rules::kBulletHeight;
using rules::kBulletLifetime;
using rules::kBulletRadius;
using rules::kBulletSpeed;
using rules::kMaxHP;
using rules::kMaxNickNameBytes;
using rules::kMaxPayloadBytes;
using rules::kMaxPlayersPerMatch;
using rules::kMaxShells;
using rules::kMoveSpeed;
using rules::kMuzzleDistance;
using rules::kReliveDelaySeconds;
using rules::kShellRefillSeconds;
using rules::kSpawnProtectionSeconds;
using rules::kTankRadius;
using rules::kTickSeconds;

// Shells refill on a timer that starts when the tank's client joins, as the
// client's own ammunition timer does; the server's runs this much ahead, so
// a shell the client shows is always there when its shot arrives.
inline constexpr double kShellTimerLead = 0.040;

// The server revives a dead tank by itself this long after its death.
inline constexpr int kReliveGraceSeconds = 15;

// Moves.
inline constexpr float kPositionTolerance = 0.05f;  // largest accepted |resultPos - server result|
inline constexpr float kSpeedTolerance = 0.001f;
inline constexpr double kMaxMoveSeconds = 0.5;      // a longer move is impossible
// A client may not claim more move time than its connection has been up,
// give or take this much (network jitter bunches moves together).
inline constexpr double kMoveTimeTolerance = 1.0;
// Time a client has not claimed (standing still, or moves held up by a
// stalled uplink) counts for this long, so a stall of a few seconds costs
// nothing and a client cannot save up time for a burst of speed.
inline constexpr double kMaxMoveTimeCredit = 6.0;
// Clients show the other tanks up to this far in the past; a move that
// pushes out of a tank where it stood then is resolved there (see
// Match::ResolveAsSeen). Against several tanks at once, the tick history is
// searched in this many steps between two ticks.
inline constexpr double kViewHistorySeconds = 1.0;
// A shell is judged where its shooter saw the others (its view delay) and
// starts where its shooter saw it (its uplink), each up to
// kMaxShotLagSeconds back (rules/game_rules.h).
using rules::kMaxShotLagSeconds;
inline constexpr int kViewSubsteps = 4;
// Flood control: moves per second a client may send, and the burst allowed.
inline constexpr double kMoveRateLimit = 120.0;
inline constexpr double kMoveBurst = 240.0;
// A client whose moves keep overflowing the budget this many times in a row is dropped.
inline constexpr int kMaxFloodedMoves = 480;

// Protocol.
// Bad frames (undecodable, unknown command, out of place) a client may send before it is dropped.
inline constexpr int kMaxBadFrames = 32;
// Memory a connection's send queue may hold (frames and their bookkeeping)
// before the client counts as not reading.
inline constexpr std::size_t kMaxQueuedBytes = 1 << 20;

}  // namespace server

#pragma once

// Gameplay constants of the development server. The client predicts its own
// tank with some of them, so they are values a peer relies on:
// NOTE: kTankRadius must equal the radius of the capsule collider on the
// client's tank templates, and kMoveSpeed and kMaxShells the client's own
// move speed and ammunition capacity; otherwise every move is corrected.

#include <cstddef>

namespace server {

// Tanks.
inline constexpr float kTankRadius = 0.75f;       // world units, horizontal circle
inline constexpr float kMoveSpeed = 4.0f;         // world units per second
inline constexpr int kMaxHP = 100;
inline constexpr int kMaxShells = 8;
// One whole shell every second, on a timer that starts when the tank's
// client joins, as the client's own ammunition timer does; the server's runs
// this much ahead, so a shell the client shows is always there when its
// shot arrives.
inline constexpr double kShellRefillSeconds = 1.0;
inline constexpr double kShellTimerLead = 0.040;

// Bullets.
inline constexpr float kBulletSpeed = 15.0f;      // world units per second
inline constexpr float kBulletRadius = 0.2f;      // for hits on tanks and obstacles
inline constexpr float kBulletHeight = 0.5f;      // above the tank's position
inline constexpr int kBulletDamage = 34;          // three hits destroy a tank
inline constexpr double kBulletLifetime = 3.0;    // seconds; ends without a target after that

// Death and revive.
inline constexpr int kReliveDelaySeconds = 5;     // iReliveTime; a revive request is honoured after it
inline constexpr int kReliveGraceSeconds = 15;    // the server revives a dead tank by itself after it

// A tank that has just joined or come back: bullets pass through it and
// bots leave it alone for this long, or until it fires.
inline constexpr double kSpawnProtectionSeconds = 4.0;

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
// Flood control: moves per second a client may send, and the burst allowed.
inline constexpr double kMoveRateLimit = 120.0;
inline constexpr double kMoveBurst = 240.0;
// A client whose moves keep overflowing the budget this many times in a row is dropped.
inline constexpr int kMaxFloodedMoves = 480;

// Protocol.
inline constexpr double kTickSeconds = 0.040;       // LOGIC_FRAMETIME
inline constexpr int kMaxPlayersPerMatch = 10;      // MAXPLAYER_PERGAME
inline constexpr int kMaxPayloadBytes = 10240;
inline constexpr int kMaxNickNameBytes = 32;
// Bad frames (undecodable, unknown command, out of place) a client may send before it is dropped.
inline constexpr int kMaxBadFrames = 32;
// Memory a connection's send queue may hold (frames and their bookkeeping)
// before the client counts as not reading.
inline constexpr std::size_t kMaxQueuedBytes = 1 << 20;

}  // namespace server

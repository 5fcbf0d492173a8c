#pragma once

// Gameplay constants both ends rely on: the client predicts its own tank
// with them and the server checks every move against them, so a value that
// differs between the two makes the server correct every move.

namespace rules {

// Tanks.
inline constexpr float kTankRadius = 0.75f;  // world units, horizontal circle; the client's capsule radius
inline constexpr float kMoveSpeed = 4.0f;    // world units per second
inline constexpr int kMaxHP = 100;
inline constexpr int kMaxShells = 8;
inline constexpr double kShellRefillSeconds = 1.0;  // one shell per second

// Bullets.
inline constexpr float kBulletSpeed = 15.0f;    // world units per second
inline constexpr float kBulletRadius = 0.2f;    // for hits on tanks and obstacles
inline constexpr float kBulletHeight = 0.5f;    // above the tank's position
inline constexpr int kBulletDamage = 34;        // three hits destroy a tank
inline constexpr double kBulletLifetime = 3.0;  // seconds; ends without a target after that
// A shot starts this far from its tank's position along the gun (just past
// the hull), kBulletHeight up; the client tells who fired by it.
inline constexpr float kMuzzleDistance = kTankRadius + kBulletRadius + 0.05f;
// The server judges a shot where its shooter saw the battle, at most this
// far back, and may start its shell where the shooter saw it, up to this
// long a flight along its line from the muzzle.
inline constexpr double kMaxShotLagSeconds = 0.2;

// Death and revive.
inline constexpr int kReliveDelaySeconds = 5;  // iReliveTime; a revive request is honoured after it
// A tank that has just joined or come back: bullets pass through it and
// bots leave it alone for this long, or until it fires. The client shows
// the shield for as long.
inline constexpr double kSpawnProtectionSeconds = 4.0;

// Protocol.
inline constexpr double kTickSeconds = 0.040;   // LOGIC_FRAMETIME
inline constexpr int kMaxPlayersPerMatch = 10;  // MAXPLAYER_PERGAME
inline constexpr int kMaxPayloadBytes = 10240;
inline constexpr int kMaxNickNameBytes = 32;

}  // namespace rules

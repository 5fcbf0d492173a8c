#pragma once

// The battle's object templates: one tank per colour the server assigns,
// and the bullet, explosion and muzzle-flash templates the tanks carry.
//
// A tank is a root that never turns (it carries the actor, the movement
// controller, the collision capsule and the chassis renderer), with the
// hull "Body" and the turret "Gun" as siblings below it, so each takes its
// own world heading; the tank's camera hangs behind and above the root and
// keeps one world orientation, so the sticks' directions match the screen.

#include <vector>

#include "engine/core/prefab.h"
#include "engine/render/color.h"
#include "rules/game_rules.h"

namespace scenes {

// Colour ids 1..kTankColourCount; template i serves colour id i + 1.
inline constexpr int kTankColourCount = 10;

// The server collides tanks as circles of this radius about their positions;
// a different capsule makes it correct every move.
inline constexpr float kTankRadius = rules::kTankRadius;
inline constexpr float kTankCapsuleHeight = 1.5f;

// The template's camera: vertical field of view for a landscape screen
// (the tank widens it for portrait), and its place behind and above. High
// and steep enough that a 16:9 screen shows more than 12 units around the
// tank every way, farther than the default bots fire from (and a tank's
// half width more), so a newcomer sees who shoots.
inline constexpr float kTankCameraFieldOfView = 60.0f;
inline constexpr float kTankCameraHeight = 24.0f;
inline constexpr float kTankCameraBack = 3.0f;

// The shared pieces the tank templates refer to. Built once and shared, so
// every tank's bullet pool keys on the same bullet template.
struct BattleTemplates {
    engine::PrefabPtr mBullet;
    engine::PrefabPtr mBulletExplosion;
    // The burst and the wreck of a destroyed tank (battle::DeathBurst).
    engine::PrefabPtr mTankExplosion;
    engine::PrefabPtr mMuzzleFlash;
    std::vector<engine::PrefabPtr> mTanks;  // by colour id - 1
};

BattleTemplates MakeBattleTemplates();

// The tank templates alone, in colour order, for the login controller.
std::vector<engine::PrefabPtr> MakeTankTemplates();

// The colour of a tank colour id (ids outside 1..kTankColourCount get the
// first colour).
engine::Color TankColour(int colourId);

}  // namespace scenes

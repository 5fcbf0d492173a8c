#pragma once

// A server-side player. It drives from one waypoint to the next along clear
// lines, picks a new one when it stops making progress (another tank in the
// way), turns its gun to the nearest tank and fires when the shot is clear
// and it has a shell. Dead, it asks to come back once the delay is over.
// A hunting bot (a test option) aims only at tanks that people drive and
// drives at one whenever it has a clear line to it. Tanks under spawn
// protection are left alone.

#include "server/arena.h"
#include "server/player.h"

#include <memory>
#include <random>
#include <string_view>
#include <vector>

namespace server {

// How well bots play. Normal is meant to be beatable by a new player:
// they take a moment to react to a tank in sight, miss now and then and
// fire less often than they could.
enum class BotSkill { Easy, Normal, Hard };

// Parses "easy", "normal" or "hard".
bool ParseBotSkill(std::string_view text, BotSkill& out);

struct BotSkillParams {
    double mReactionSeconds;  // a tank must stay in sight this long before the first shot
    float mAimError;          // radians, the largest error of a shot either way
    double mFireGapMin;       // seconds between shots, drawn from this range
    double mFireGapMax;
    float mFireRange;         // world units
};
const BotSkillParams& ParamsOf(BotSkill skill);

struct BotIntent {
    bool mMove = false;
    float mTheta = 0.0f;       // client move angle: direction (cos, 0, sin)
    bool mFire = false;
    float mShootTheta = 0.0f;  // client gun angle
    bool mRelive = false;
};

class BotBrain {
public:
    explicit BotBrain(uint32_t seed, bool huntHumans = false, BotSkill skill = BotSkill::Normal);
    BotIntent Think(const Player& self, const std::vector<std::unique_ptr<Player>>& players, const Arena& arena,
                    double now);

private:
    bool PickWaypoint(const Player& self, const Arena& arena);

    std::mt19937 mRng;
    bool mHuntHumans = false;
    BotSkillParams mSkill;
    // The tank in sight and since when, for the reaction delay.
    int32_t mSightHandle = 0;
    double mSightSince = 0.0;
    bool mHasWaypoint = false;
    glm::vec3 mWaypoint{0.0f};
    double mWaypointSince = 0.0;
    glm::vec3 mCheckPos{0.0f};
    double mCheckTime = 0.0;
    double mNextFire = 0.0;
    double mReliveAt = -1.0;
    float mTheta = 0.0f;
    float mShootTheta = 0.0f;
};

}  // namespace server

#include "server/bot.h"

#include "server/game_rules.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>

namespace server {

namespace {

constexpr double kStuckCheckSeconds = 0.75;
// Together with the 0.75 second interval this means an average of about 1.07 units per second,
// measured in a straight line.
constexpr float kStuckProgress = 0.8f;  // units it must cover per check while driving
constexpr double kWaypointTimeout = 10.0;
constexpr float kWaypointReached = 1.5f;
constexpr float kWallMargin = 0.4f;     // clearance kept from obstacles on a planned line
constexpr float kHuntDistance = 8.0f;   // a hunting bot stops this close to its quarry

// Client angle with +Z at positive pi/2. Arena headings turn the other way (see HeadingDirection),
// so the two must not be mixed.
float Angle(const glm::vec3& d) { return std::atan2(d.z, d.x); }

float Horizontal(const glm::vec3& a, const glm::vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// Matching is exact and case-sensitive; on failure `out` keeps its earlier value.
bool ParseBotSkill(std::string_view text, BotSkill& out) {
    if (text == "easy") out = BotSkill::Easy;
    else if (text == "normal") out = BotSkill::Normal;
    else if (text == "hard") out = BotSkill::Hard;
    else return false;
    return true;
}

// Easy and normal bots fire only from as near as the battle camera shows
// of a 16:9 screen around the tank they aim at (12 units every way), so a
// player sees who shoots; normal is tuned so that a newcomer wins about
// half its duels (bench_bot_duels). Hard bots fire from farther: the
// screen's edge marks them.
const BotSkillParams& ParamsOf(BotSkill skill) {
    static constexpr BotSkillParams kEasy{.mReactionSeconds = 1.2, .mAimError = 0.30f, .mFireGapMin = 1.8,
                                          .mFireGapMax = 3.0, .mFireRange = 11.0f};
    static constexpr BotSkillParams kNormal{.mReactionSeconds = 0.6, .mAimError = 0.13f, .mFireGapMin = 0.9,
                                            .mFireGapMax = 1.7, .mFireRange = 12.0f};
    static constexpr BotSkillParams kHard{.mReactionSeconds = 0.0, .mAimError = 0.0f, .mFireGapMin = 0.5,
                                          .mFireGapMax = 1.3, .mFireRange = 24.0f};
    switch (skill) {
        case BotSkill::Easy: return kEasy;
        case BotSkill::Hard: return kHard;
        case BotSkill::Normal: break;
    }
    return kNormal;
}

BotBrain::BotBrain(uint32_t seed, bool huntHumans, BotSkill skill)
    : mRng(seed), mHuntHumans(huntHumans), mSkill(ParamsOf(skill)) {}

// Draws up to 24 random points and takes the first that is far enough away and can be reached in a
// straight line. Points stay 3 units inside the bounds, so -20 to 20 is drawn from -17 to 17; the
// ground must span more than 6 units each way for the ranges to be valid. On failure the waypoint
// fields are left as they were, so the caller clears mHasWaypoint first.
bool BotBrain::PickWaypoint(const Player& self, const Arena& arena) {
    const glm::vec2 lo = arena.BoundsMin() + glm::vec2{3.0f}, hi = arena.BoundsMax() - glm::vec2{3.0f};
    std::uniform_real_distribution<float> ux(lo.x, hi.x), uz(lo.y, hi.y);
    for (int attempt = 0; attempt < 24; ++attempt) {
        const glm::vec3 p{ux(mRng), self.mPos.y, uz(mRng)};
        // Well above kWaypointReached, so a new waypoint does not count as reached straight away.
        if (Horizontal(p, self.mPos) < 4.0f) continue;
        // A clear line there, wide enough that the tank never scrapes a wall.
        if (SegmentBlocked(self.mPos, p, kTankRadius + kWallMargin, arena.Obstacles())) continue;
        mWaypoint = p;
        mHasWaypoint = true;
        return true;
    }
    return false;
}

BotIntent BotBrain::Think(const Player& self, const std::vector<std::unique_ptr<Player>>& players,
                          const Arena& arena, double now) {
    BotIntent intent;
    if (!self.mAlive) {
        // Drawn once per death, with a negative value meaning not drawn yet. The random extra
        // keeps bots that died together from returning at the same instant.
        if (mReliveAt < 0) mReliveAt = self.mDeathTime + kReliveDelaySeconds + std::uniform_real_distribution<double>(0.1, 1.5)(mRng);
        intent.mRelive = now >= mReliveAt;
        // The waypoint was chosen for a clear line from the old position, which need not hold
        // where the bot comes back.
        mHasWaypoint = false;
        return intent;
    }
    mReliveAt = -1.0;

    const Player* target = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const auto& other : players) {
        if (other.get() == &self || !other->mAlive || other->IsProtected(now) || (mHuntHumans && other->mIsBot)) {
            continue;
        }
        const float d = Horizontal(other->mPos, self.mPos);
        if (d < best) {
            best = d;
            target = other.get();
        }
    }

    // Must be worked out before the check point moves below; afterwards the distance would be zero
    // and each check would report the bot as stuck.
    const bool stuck = now - mCheckTime >= kStuckCheckSeconds && Horizontal(self.mPos, mCheckPos) < kStuckProgress;
    if (now - mCheckTime >= kStuckCheckSeconds) {
        mCheckPos = self.mPos;
        mCheckTime = now;
    }
    // Tested at the tank's width plus a margin, because the bot is going to drive along this line,
    // not just shoot along it.
    if (mHuntHumans && target && !SegmentBlocked(self.mPos, target->mPos, kTankRadius + kWallMargin, arena.Obstacles())) {
        // In sight: straight at the quarry, holding at firing distance.
        mHasWaypoint = false;
        mTheta = Angle(target->mPos - self.mPos);
        intent.mMove = best > kHuntDistance;
    } else {
        if (!mHasWaypoint || stuck || Horizontal(self.mPos, mWaypoint) < kWaypointReached ||
            now - mWaypointSince > kWaypointTimeout) {
            mHasWaypoint = false;
            if (PickWaypoint(self, arena)) {
                mWaypointSince = now;
            } else {
                // Boxed in: try a random heading for a moment.
                mTheta = std::uniform_real_distribution<float>(-3.14159265f, 3.14159265f)(mRng);
            }
        }
        if (mHasWaypoint) mTheta = Angle(mWaypoint - self.mPos);
        intent.mMove = true;
    }
    intent.mTheta = mTheta;

    if (target) {
        // The gun follows the nearest tank even behind a wall or out of range. With no target, the
        // last angle is kept.
        mShootTheta = Angle(target->mPos - self.mPos);
        const glm::vec3 up{0.0f, kBulletHeight, 0.0f};
        // Uses the shell's height and radius, so a shot can be clear through a gap too narrow to
        // drive through.
        const bool inSight = best <= mSkill.mFireRange &&
                             !SegmentBlocked(self.mPos + up, target->mPos + up, kBulletRadius, arena.Obstacles());
        // Losing sight or switching targets restarts the reaction delay. On Normal, a tank first
        // seen at 10.0 is not fired at before 10.7.
        if (!inSight || target->mHandle != mSightHandle) {
            mSightHandle = inSight ? target->mHandle : 0;
            mSightSince = now;
        }
        if (inSight && now - mSightSince >= mSkill.mReactionSeconds && now >= mNextFire && self.mShells >= 1.0) {
            intent.mFire = true;
            // On Normal, a shot at 20.0 puts the next one no earlier than a moment drawn between
            // 21.1 and 22.0.
            mNextFire = now + std::uniform_real_distribution<double>(mSkill.mFireGapMin, mSkill.mFireGapMax)(mRng);
            // The shot goes a little off; the gun points true again after it.
            intent.mShootTheta = mShootTheta;
            // At 18 units, an error of 0.16 radians puts the shot up to about 2.9 units to the
            // side.
            if (mSkill.mAimError > 0.0f) {
                intent.mShootTheta += std::uniform_real_distribution<float>(-mSkill.mAimError, mSkill.mAimError)(mRng);
            }
            return intent;
        }
    } else {
        // Forgetting the handle makes the same tank wait out the reaction delay again when it
        // returns as a target.
        mSightHandle = 0;
    }
    intent.mShootTheta = mShootTheta;
    return intent;
}

}  // namespace server

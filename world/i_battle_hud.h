#pragma once

// What the battle world asks of the battle HUD. The HUD lives in the hud
// module; it implements this and registers itself with BattleHud while it
// exists. Battle code reaches it through BattleHud::Current() at the moment
// of each call and skips the call when there is none.

#include <glm/vec3.hpp>
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "world/battle_hud.h"  // the registry, which users of the interface need too
#include "world/rank_item.h"

namespace world {

class IBattleHud {
public:
    virtual ~IBattleHud() = default;

    // A player's latest score record; replaces the earlier one of its handle.
    virtual void AddPlayInfo(const RankItemPtr& rankItem) = 0;
    // The match result (mRankIndex, mRankKill, mDeathCount set); the match is over.
    virtual void OpenResult(const RankItemPtr& rankItem) = 0;
    // Starts the match clock at iTime seconds.
    virtual void StartTime(int iTime) = 0;
    // Opens the revive countdown (ignored once the match is over).
    virtual void OpenRePlay(int iReLiveTime) = 0;
    // Closes the revive countdown and shows the ammunition row again.
    virtual void CloseRePlay() = 0;
    // Hides the ammunition row.
    virtual void CloseBullet() = 0;
    virtual void SetBulletCount(int iCurBullet, int iMaxBullet) = 0;
    // A name tag at a screen position (its depth is ignored); empty when
    // none could be made.
    virtual engine::Ref<engine::GameObject> CreateHeadName(const glm::vec3& pos, const std::string& name) = 0;
    // The camera that draws the UI; empty when there is none.
    virtual engine::Ref<engine::Camera> GetOverlayCamera() = 0;
    // A tank was destroyed, by `killer` (empty when it destroyed itself or
    // the killer is not known), for the kill feed. A HUD without one ignores it.
    virtual void AddKillFeed(const std::string& killer, const std::string& victim) {
        (void)killer;
        (void)victim;
    }
    // The local tank's health, for its bar beside the ammunition row.
    virtual void SetHp(int hp, int maxHp) {
        (void)hp;
        (void)maxHp;
    }
    // The local tank was hit by a shot that came from `towardShooter` (a
    // world direction from the tank; zero when not known): the screen's
    // edge flashes on that side.
    virtual void OnOwnTankHit(glm::vec3 towardShooter) { (void)towardShooter; }
    // Whether a name tag at its present place would cover part of the HUD
    // (the board, the clock, the radar...); such a tag is hidden.
    virtual bool CoversHud(const engine::GameObject& tag) const {
        (void)tag;
        return false;
    }
    // Whether the match this HUD shows is over (its result is open). Login
    // asks it to tell a lost match from a lost link.
    virtual bool MatchOver() const { return false; }
};

}  // namespace world

#pragma once

// A tank as the rest of the client sees it: its handle, whether it is the
// player's own, its headings, ammunition and health, its aim, its view
// camera. The tank actor
// lives in the battle module and derives from this; the registry keeps
// tanks as ITankActor, and the HUD, movement and login reach them this way.

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "world/i_collision.h"

namespace world {

class ITankActor : public engine::Behaviour, public ICollision {
public:
    // The server's entity handle of the tank.
    virtual int GetHandle() const = 0;
    // Whether this is the player's own tank (mLocalPlayer).
    virtual bool IsLocalPlayer() const = 0;
    // The hull heading last set, radians about world up.
    virtual float HullAngle() const = 0;
    // The gun heading as shown, radians about world up.
    virtual float GunAngle() const = 0;
    // Hull heading, radians about world up.
    virtual void SetRotaion(float angle) = 0;
    // Gun heading, radians about world up (a world rotation: it does not
    // follow the hull).
    virtual void SetGunRotaion(float angle) = 0;
    virtual int GetCurBulletCount() const = 0;
    virtual int GetMaxBulletCount() const = 0;
    virtual void SetBulletCount(int iCurBulletCount, int iMaxBulletCount) = 0;
    // The shot the moment the player fires: its sound, its muzzle flash at
    // `muzzle` and its shell, flying along `heading` (radians about world up).
    virtual void ShowOwnShot(glm::vec3 muzzle, float heading) = 0;
    // Health as this client counts it from the server's reports: the join,
    // each hit, the death, the revive.
    virtual int Hp() const = 0;
    virtual int MaxHp() const = 0;
    // While the player aims: the turret turned to `gunHeading` (radians
    // about world up) and the aim line shown along it, until HideAim.
    virtual void ShowAim(float gunHeading) = 0;
    virtual void HideAim() = 0;
    // The camera that draws the battle while this is the local tank: its own
    // camera while it is shown, else the death camera; empty without either.
    virtual engine::Ref<engine::Camera> ViewCamera() const = 0;

protected:
    ITankActor() = default;
};

// The local tank's view camera (see ITankActor::ViewCamera); name tags and
// the mouse's aim go through it. Empty without a local tank.
engine::Ref<engine::Camera> BattleViewCamera();

}  // namespace world

/*
 * Builds the battle's prefabs in code, with coloured boxes for their looks. MakeBattleTemplates
 * makes the effects first, then the bullet that refers to its explosion, then one tank per colour
 * around a shared set of parts. Each prefab wraps a lambda that assembles a fresh object tree,
 * creating the children first and then storing references to them in the components that drive
 * them. The lambdas capture by value, so they depend on nothing that lives only as long as the
 * call that made them.
 */
#include "scenes/battle_templates.h"

#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cmath>
#include <string>

#include "battle/bullet_move.h"
#include "battle/death_burst.h"
#include "battle/tank_actor.h"
#include "battle/tank_effects.h"
#include "engine/core/game_object.h"
#include "engine/fx/audio_clip.h"
#include "engine/fx/particle_system.h"
#include "engine/math/rotation.h"
#include "engine/physics/capsule_collider.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "movement/custom_character_controller.h"

namespace scenes {

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;

// Position is the colour id minus one, so id 1 is red and id 10 is black; reordering the rows
// repaints the tanks.
constexpr std::array<engine::Color, kTankColourCount> kColours{{
    {0.90f, 0.20f, 0.20f, 1.0f},  // red
    {0.20f, 0.40f, 0.95f, 1.0f},  // blue
    {0.20f, 0.80f, 0.30f, 1.0f},  // green
    {0.95f, 0.85f, 0.20f, 1.0f},  // yellow
    {0.60f, 0.30f, 0.85f, 1.0f},  // purple
    {1.00f, 0.55f, 0.10f, 1.0f},  // orange
    {0.20f, 0.85f, 0.90f, 1.0f},  // cyan
    {1.00f, 0.45f, 0.70f, 1.0f},  // pink
    {0.95f, 0.95f, 0.95f, 1.0f},  // white
    {0.12f, 0.12f, 0.12f, 1.0f},  // black
}};

constexpr engine::Color kGunColour{0.25f, 0.25f, 0.28f, 1.0f};
constexpr engine::Color kFireColour{1.0f, 0.55f, 0.1f, 0.8f};
constexpr engine::Color kFlashColour{1.0f, 0.95f, 0.5f, 0.9f};
constexpr engine::Color kBulletColour{1.0f, 0.9f, 0.3f, 1.0f};
constexpr engine::Color kBornColour{0.6f, 0.9f, 1.0f, 0.5f};
constexpr engine::Color kLocalMarkColour{1.0f, 1.0f, 1.0f, 0.6f};
constexpr engine::Color kHitFlashColour{1.0f, 1.0f, 1.0f, 0.75f};
constexpr engine::Color kShieldColour{0.45f, 0.85f, 1.0f, 0.32f};
constexpr engine::Color kAimColour{1.0f, 0.95f, 0.55f, 0.85f};
constexpr engine::Color kWreckColour{0.14f, 0.12f, 0.11f, 1.0f};
constexpr engine::Color kDebrisColour{0.25f, 0.22f, 0.2f, 1.0f};
constexpr engine::Color kBurstColour{1.0f, 0.75f, 0.2f, 1.0f};

// Seconds an effect plays (the actor and the bullet destroy it afterwards).
// A destroyed tank's wreck stays until about when it may come back.
constexpr float kTankExplosionSeconds = 4.0f;
constexpr int kDebrisPieces = 14;
constexpr float kBulletExplosionSeconds = 0.5f;
constexpr float kMuzzleFlashSeconds = 0.3f;

// Full edge of the drawn cube. It equals twice rules::kBulletRadius (0.2), but the two are not
// tied together, so a new radius needs a new size here too.
constexpr float kBulletSize = 0.4f;

Ref<Transform> TransformOf(const Ref<GameObject>& go) { return Ref<Transform>(&go->GetTransform()); }

// `position` is local to the parent, which must not be null.
Ref<GameObject> Child(const Ref<GameObject>& parent, std::string name, glm::vec3 position = {}) {
    Ref<GameObject> go = GameObject::Create(std::move(name), TransformOf(parent));
    go->GetTransform().SetLocalPosition(position);
    return go;
}

// `center` is relative to the object's pivot, so a box can sit off the point its object turns
// about; the gun and the aim line rely on this. The renderer is returned for callers that keep
// hold of it, as the death burst does.
Ref<engine::Renderer> AddBox(const Ref<GameObject>& go, glm::vec3 center, glm::vec3 size, engine::Color colour) {
    Ref<engine::Renderer> renderer = go->AddComponent<engine::Renderer>();
    renderer->SetLocalBox(center, size);
    renderer->SetColor(colour);
    return renderer;
}

// Scales the colour and leaves alpha alone, so a darker shade is no more transparent: red 0.90 at
// 0.7 becomes 0.63.
engine::Color Shade(engine::Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

engine::PrefabPtr EffectTemplate(std::string name, float seconds, glm::vec3 size, engine::Color colour) {
    return engine::Prefab::Create(name, [name, seconds, size, colour] {
        Ref<GameObject> go = GameObject::Create(name);
        go->AddComponent<engine::ParticleSystem>()->SetDuration(seconds);
        AddBox(go, {}, size, colour);
        return go;
    });
}

engine::PrefabPtr TankExplosionTemplate() {
    return engine::Prefab::Create("TankExplosion", [] {
        Ref<GameObject> go = GameObject::Create("TankExplosion");
        go->AddComponent<engine::ParticleSystem>()->SetDuration(kTankExplosionSeconds);
        Ref<battle::DeathBurst> burst = go->AddComponent<battle::DeathBurst>();
        // The same constant as the particle duration above, so the burst and its particles are set
        // to one length.
        burst->mSeconds = kTankExplosionSeconds;
        // Centred at 0.2 with a height of 0.4, the wreck rests on the ground plane.
        burst->mWreck = AddBox(Child(go, "Wreck"), {0.0f, 0.2f, 0.0f}, {1.5f, 0.4f, 1.3f}, kWreckColour);
        for (int i = 0; i < kDebrisPieces; ++i) {
            // Even pieces take the bright colour and odd ones the dark, so 14 pieces split seven
            // and seven. They all start at the root's position.
            const engine::Color c = i % 2 == 0 ? kBurstColour : kDebrisColour;
            burst->mDebris.push_back(AddBox(Child(go, "Debris" + std::to_string(i)), {}, glm::vec3(0.5f), c));
        }
        burst->mFlash = AddBox(Child(go, "Flash", {0.0f, 0.8f, 0.0f}), {}, glm::vec3(2.0f), kBurstColour);
        return go;
    });
}

engine::PrefabPtr BulletTemplate(const engine::PrefabPtr& explosion) {
    // No collider: bullets are the server's, and the tanks' push-out leaves
    // them out anyway.
    return engine::Prefab::Create("Bullet", [explosion] {
        Ref<GameObject> go = GameObject::Create("Bullet");
        Ref<battle::BulletMove> move = go->AddComponent<battle::BulletMove>();
        move->mBomb = explosion;
        // Created inside the lambda, so each run of it makes its own clip; the tank clips are made
        // once outside and shared.
        move->mBulletBomb = engine::AudioClip::Create("bullet_bomb", 0.8f);
        AddBox(go, {}, glm::vec3(kBulletSize), kBulletColour);
        return go;
    });
}

// What all tank templates have in common. It is filled once and copied into each tank's lambda, so
// the ten colours refer to the same bullet prefab instead of each having its own.
struct TankParts {
    engine::PrefabPtr bullet, death, muzzle;
    engine::AudioClipPtr deathClip, shootClip, reliveClip, hitClip;
};

// The tank's own state shown on it: hit flash, spawn shield, aim line.
void AddEffects(const Ref<GameObject>& root) {
    Ref<battle::TankEffects> fx = root->AddComponent<battle::TankEffects>();
    Ref<GameObject> flash = Child(root, "HitFlash");
    // 1.7 wide against the chassis's 1.5, so it stands 0.1 proud on each side and covers the hull;
    // its top at 1.25 clears the turret's at 1.15.
    AddBox(flash, {0.0f, 0.6f, 0.0f}, {2.0f * kTankRadius + 0.2f, 1.3f, 2.0f * kTankRadius + 0.2f}, kHitFlashColour);
    flash->SetActive(false);
    Ref<GameObject> shield = Child(root, "SpawnShield");
    // 2.2 wide and up to 1.65 high, so it encloses the hit flash and its side reaches 1.1, level
    // with the gun's tip.
    AddBox(shield, {0.0f, 0.8f, 0.0f}, {2.0f * kTankRadius + 0.7f, 1.7f, 2.0f * kTankRadius + 0.7f}, kShieldColour);
    shield->SetActive(false);
    // Raised to the height at which shells leave the gun, so the line lies in the plane they fly
    // in.
    Ref<GameObject> aim = Child(root, "Aim", {0.0f, rules::kBulletHeight, 0.0f});
    Ref<GameObject> line = Child(aim, "AimLine");
    // Runs from x = 0 to x = 1 with its pivot at the near end: scaling x by a length stretches it
    // forward to that distance and leaves the start in place.
    AddBox(line, {0.5f, 0.0f, 0.0f}, {1.0f, 0.04f, 0.16f}, kAimColour);
    Ref<GameObject> end = Child(aim, "AimEnd");
    AddBox(end, {}, {0.35f, 0.04f, 0.35f}, kAimColour);
    aim->SetActive(false);
    fx->mHitFlash = flash;
    fx->mShield = shield;
    fx->mAimRoot = TransformOf(aim);
    fx->mAimLine = TransformOf(line);
    fx->mAimEnd = TransformOf(end);
}

engine::PrefabPtr TankTemplate(int colourId, const TankParts& parts) {
    const std::string name = "Tank" + std::to_string(colourId);
    const engine::Color colour = TankColour(colourId);
    return engine::Prefab::Create(name, [name, colour, parts] {
        // The root must not turn: the body and gun are siblings below it, and a turning root would
        // add its heading to both and swing the camera as well.
        Ref<GameObject> root = GameObject::Create(name);
        Ref<battle::TankActor> actor = root->AddComponent<battle::TankActor>();
        Ref<movement::CustomCharacterController> controller =
            root->AddComponent<movement::CustomCharacterController>();
        // Centred on the tank's position (on the ground): the overlap query
        // from another tank at the same height then finds it exactly when
        // the two circles touch, as the server has it.
        root->AddComponent<engine::CapsuleCollider>(engine::CapsuleCollider::Config{
            .radius = kTankRadius, .height = kTankCapsuleHeight, .direction = engine::CapsuleCollider::kDirectionY});
        // The chassis: its bounds are the tank's.
        AddBox(root, {0.0f, 0.25f, 0.0f}, {2.0f * kTankRadius, 0.5f, 2.0f * kTankRadius}, colour);

        // Hull and turret are long along local +X, the tank's forward, so
        // their headings read from above.
        Ref<GameObject> body = Child(root, "Body");
        // Spans 0.5 to 0.9 in height, directly on top of the chassis, which ends at 0.5.
        AddBox(body, {0.0f, 0.7f, 0.0f}, {1.4f, 0.4f, 1.0f}, Shade(colour, 0.7f));
        Ref<GameObject> gun = Child(root, "Gun");
        // The barrel spans x from 0 to 1.1 while the pivot stays on the tank's axis, so turning
        // the gun swings it around the tank's centre.
        AddBox(gun, {0.55f, 1.0f, 0.0f}, {1.1f, 0.2f, 0.2f}, kGunColour);
        // A child of the gun, so that it turns with the barrel.
        AddBox(Child(gun, "Turret"), {0.0f, 1.0f, 0.0f}, {0.6f, 0.3f, 0.6f}, Shade(colour, 0.85f));

        // Only the local tank's camera is ever shown; its first frame turns it on.
        Ref<GameObject> cameraObject = Child(root, "Camera", {0.0f, kTankCameraHeight, -kTankCameraBack});
        // Pitches the camera by the angle of its own offset, atan2(24, 3) or about 82.9 degrees,
        // which points it at the tank. Because it is derived, changing the height or the distance
        // back keeps the tank in the centre.
        cameraObject->GetTransform().SetLocalRotation(engine::QuatFromEuler(
            glm::degrees(std::atan2(kTankCameraHeight, kTankCameraBack)), 0.0f, 0.0f));
        Ref<engine::Camera> camera = cameraObject->AddComponent<engine::Camera>();
        camera->SetFieldOfView(kTankCameraFieldOfView);
        camera->SetFarClipPlane(200.0f);
        camera->SetMainCamera(true);
        cameraObject->SetActive(false);

        Ref<GameObject> born = Child(root, "BornEffect");
        // Takes the controller's own constant, so the particles and the controller work from one
        // duration.
        born->AddComponent<engine::ParticleSystem>()->SetDuration(movement::CustomCharacterController::kBornEffectSeconds);
        AddBox(born, {0.0f, 0.05f, 0.0f}, {2.4f, 0.1f, 2.4f}, kBornColour);
        born->SetActive(false);
        Ref<GameObject> localMark = Child(root, "LocalEffect");
        AddBox(localMark, {0.0f, 0.01f, 0.0f}, {2.0f, 0.02f, 2.0f}, kLocalMarkColour);
        localMark->SetActive(false);
        AddEffects(root);

        actor->mBullet = parts.bullet;
        actor->mDeath = parts.death;
        actor->mBulletShoot = parts.muzzle;
        actor->mDeathClip = parts.deathClip;
        actor->mReliveClip = parts.reliveClip;
        actor->mShootClip = parts.shootClip;
        actor->mHitClip = parts.hitClip;
        actor->mRotationBody = TransformOf(body);
        actor->mGunTransform = TransformOf(gun);
        actor->mCamera = camera;
        controller->mBornEffect = born;
        controller->mLocalEffect = localMark;
        return root;
    });
}

}  // namespace

engine::Color TankColour(int colourId) {
    // Must come before the lookup: ids such as 0 or 11 become 1, which keeps the index within 0 to
    // 9.
    if (colourId < 1 || colourId > kTankColourCount) colourId = 1;
    return kColours[static_cast<size_t>(colourId - 1)];
}

BattleTemplates MakeBattleTemplates() {
    BattleTemplates t;
    // Order matters from here on: the bullet copies the explosion's pointer and the parts copy all
    // three prefabs, so each must exist before it is handed over.
    t.mBulletExplosion = EffectTemplate("BulletExplosion", kBulletExplosionSeconds, glm::vec3(1.0f), kFireColour);
    t.mTankExplosion = TankExplosionTemplate();
    t.mMuzzleFlash = EffectTemplate("MuzzleFlash", kMuzzleFlashSeconds, glm::vec3(0.5f), kFlashColour);
    t.mBullet = BulletTemplate(t.mBulletExplosion);
    const TankParts parts{.bullet = t.mBullet,
                          .death = t.mTankExplosion,
                          .muzzle = t.mMuzzleFlash,
                          .deathClip = engine::AudioClip::Create("tank_death", 1.5f),
                          .shootClip = engine::AudioClip::Create("tank_shoot", 0.3f),
                          .reliveClip = engine::AudioClip::Create("tank_relive", 0.6f),
                          .hitClip = engine::AudioClip::Create("tank_hit", 0.4f)};
    // Ids are pushed in ascending order, which is what puts colour id n at index n - 1.
    for (int colourId = 1; colourId <= kTankColourCount; ++colourId) t.mTanks.push_back(TankTemplate(colourId, parts));
    return t;
}

// The bullet and effect prefabs stay alive through the copies in the tanks' lambdas. Each call
// builds a separate set with a different bullet prefab, so keep one result and share it; tanks
// from two calls would not share a bullet pool.
std::vector<engine::PrefabPtr> MakeTankTemplates() { return MakeBattleTemplates().mTanks; }

}  // namespace scenes

// The tank templates: every colour's template builds a complete tank, the
// tank's collision matches the server's, its camera frames it, and the boot
// scene hands the templates to the login controller in colour order.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "battle/bullet_move.h"
#include "battle/death_burst.h"
#include "battle/tank_actor.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "movement/custom_character_controller.h"
#include "scenes/battle_templates.h"
#include "tests/login/login_fixture.h"
#include "tests/support/state_reset.h"
#include "world/tank_actor_manager.h"

namespace scenestest {
namespace {

using engine::GameObject;
using engine::Ref;

// Builds the battle templates and checks the objects that come out of them. The TankTemplatesTest
// cases instantiate prefabs directly, then inspect their components or step the engine to watch
// them behave, with battle, physics and screen state cleared around each test. BootTemplatesTest
// goes the other way round: it boots the login scene and asks its manager for a template by colour
// id. Colour ids count from 1 while the template lists count from 0, a shift that runs through the
// whole file.
class TankTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        // Set after the reset, which would otherwise undo it. The camera checks need a known
        // screen shape.
        engine::Screen::SetSize(1136, 640);
    }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        testsupport::ResetBattleState();
        engine::Physics::Reset();
        engine::Screen::Reset();
    }

    // A template's effect, made to check what it carries.
    static bool HasEffect(const engine::PrefabPtr& prefab) {
        // A missing prefab counts as having no effect, so the caller's expectation fails without
        // anything being instantiated.
        if (!prefab) return false;
        Ref<GameObject> go = engine::Object::Instantiate(prefab);
        const bool has = go && go->GetComponent<engine::ParticleSystem>();
        // The trial instance is destroyed once the answer has been taken from it, so that it does
        // not stay in the scene for the checks that follow.
        if (go) engine::Object::Destroy(go);
        return has;
    }
};

TEST_F(TankTemplatesTest, EveryColourBuildsACompleteTank) {
    const scenes::BattleTemplates templates = scenes::MakeBattleTemplates();
    // An ASSERT, because the loop below indexes the list by colour id and must not run past a
    // short one.
    ASSERT_EQ(templates.mTanks.size(), static_cast<size_t>(scenes::kTankColourCount));
    EXPECT_TRUE(HasEffect(templates.mTankExplosion));
    EXPECT_TRUE(HasEffect(templates.mMuzzleFlash));
    EXPECT_TRUE(HasEffect(templates.mBulletExplosion));

    // A set drops duplicates, so two templates with the same colour leave it smaller than the
    // colour count and fail the last check.
    std::set<std::tuple<float, float, float>> colours;
    for (int colourId = 1; colourId <= scenes::kTankColourCount; ++colourId) {
        SCOPED_TRACE(colourId);
        // Colour 1 sits at index 0 and colour 10 at index 9.
        const engine::PrefabPtr& prefab = templates.mTanks[static_cast<size_t>(colourId - 1)];
        Ref<GameObject> tank = engine::Object::Instantiate(prefab);
        ASSERT_TRUE(tank);
        EXPECT_EQ(tank->Name(), "Tank" + std::to_string(colourId));

        Ref<battle::TankActor> actor = tank->GetComponent<battle::TankActor>();
        ASSERT_TRUE(actor);
        // One bullet template for all, so every tank grows the same pool.
        EXPECT_EQ(actor->mBullet, templates.mBullet);
        EXPECT_EQ(actor->mDeath, templates.mTankExplosion);
        EXPECT_EQ(actor->mBulletShoot, templates.mMuzzleFlash);
        EXPECT_TRUE(actor->mDeathClip && actor->mShootClip);
        // These three are dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(actor->mRotationBody && actor->mGunTransform && actor->mCamera);
        // Hull and turret are siblings under the root: each heading is a world rotation.
        EXPECT_EQ(actor->mRotationBody->Parent(), &tank->GetTransform());
        EXPECT_EQ(actor->mGunTransform->Parent(), &tank->GetTransform());
        EXPECT_EQ(actor->mRotationBody->GetGameObject().Name(), "Body");
        EXPECT_EQ(actor->mGunTransform->GetGameObject().Name(), "Gun");
        EXPECT_FALSE(actor->mCamera->Orthographic());
        EXPECT_FLOAT_EQ(actor->mCamera->FieldOfView(), scenes::kTankCameraFieldOfView);
        EXPECT_FALSE(actor->mCamera->GetGameObject().ActiveSelf());  // the first frame decides

        Ref<engine::CapsuleCollider> capsule = tank->GetComponent<engine::CapsuleCollider>();
        ASSERT_TRUE(capsule);
        EXPECT_FLOAT_EQ(capsule->Radius(), 0.75f);
        EXPECT_FLOAT_EQ(capsule->Height(), 1.5f);
        EXPECT_EQ(capsule->Direction(), engine::CapsuleCollider::kDirectionY);

        Ref<engine::Renderer> renderer = tank->GetComponent<engine::Renderer>();
        ASSERT_TRUE(renderer);
        // The colour is compared with the one for this id, which catches templates that are
        // complete but stored in the wrong order.
        EXPECT_EQ(renderer->GetColor(), scenes::TankColour(colourId));
        colours.insert({renderer->GetColor().r, renderer->GetColor().g, renderer->GetColor().b});

        Ref<movement::CustomCharacterController> controller = tank->GetComponent<movement::CustomCharacterController>();
        ASSERT_TRUE(controller);
        ASSERT_TRUE(controller->mBornEffect && controller->mLocalEffect);
        EXPECT_TRUE(controller->mBornEffect->GetComponent<engine::ParticleSystem>());
        // The born effect has to exist but stay switched off in a fresh tank; otherwise it would
        // show as soon as the template is instantiated.
        EXPECT_FALSE(controller->mBornEffect->ActiveSelf());

        // The bullet template carries what the bullet code needs.
        Ref<GameObject> bullet = engine::Object::Instantiate(actor->mBullet);
        ASSERT_TRUE(bullet);
        Ref<battle::BulletMove> move = bullet->GetComponent<battle::BulletMove>();
        ASSERT_TRUE(move);
        // mBomb is itself a prefab, so it takes a trial instance to see what it carries.
        EXPECT_TRUE(HasEffect(move->mBomb));
        EXPECT_TRUE(move->mBulletBomb);
        EXPECT_TRUE(bullet->GetComponent<engine::Renderer>());
        engine::Object::Destroy(bullet);
    }
    EXPECT_EQ(colours.size(), static_cast<size_t>(scenes::kTankColourCount));
}

TEST_F(TankTemplatesTest, TheControllerTakesTheServersTankRadius) {
    Ref<GameObject> tank = engine::Object::Instantiate(scenes::MakeTankTemplates()[0]);
    ASSERT_TRUE(tank);
    Ref<battle::TankActor> actor = tank->GetComponent<battle::TankActor>();
    // Set before the first step, so the components run their first frame as another player's tank.
    actor->mLocalPlayer = false;
    // The radius is read only after a frame has run, as the controller takes it over while running
    // and not when the template is built.
    engine::Engine::Step(0.02);
    EXPECT_FLOAT_EQ(tank->GetComponent<movement::CustomCharacterController>()->mRadius, 0.75f);

    // Another tank's overlap query finds this one exactly while the two
    // circles of that radius touch.
    tank->GetTransform().SetPosition({3.0f, 0.0f, 3.0f});
    // Two radii of 0.75 touch at 1.5. A query centred 1.49 away overlaps by 0.01 and finds one
    // collider; at 1.51 there is a gap of 0.01 and it finds none. The exact count also shows that
    // the tank has no second collider in reach.
    EXPECT_EQ(engine::Physics::OverlapSphere({3.0f + 1.49f, 0.0f, 3.0f}, 0.75f).size(), 1u);
    EXPECT_TRUE(engine::Physics::OverlapSphere({3.0f + 1.51f, 0.0f, 3.0f}, 0.75f).empty());
}

TEST_F(TankTemplatesTest, TheTanksCameraFramesItFromBehindAndAbove) {
    Ref<GameObject> tank = engine::Object::Instantiate(scenes::MakeTankTemplates()[3]);
    ASSERT_TRUE(tank);
    const glm::vec3 at{5.0f, 0.0f, -3.0f};
    tank->GetTransform().SetPosition(at);
    Ref<engine::Camera> camera = tank->GetComponent<battle::TankActor>()->mCamera;
    camera->GetGameObject().SetActive(true);
    // Viewport coordinates run from 0 to 1, so 0.5 on both axes is the middle of the picture, and
    // a positive z means in front of the camera. The value is kept for the checks after the turn.
    const glm::vec3 view = camera->WorldToViewportPoint(at);
    EXPECT_NEAR(view.x, 0.5f, 1e-3f);
    EXPECT_NEAR(view.y, 0.5f, 1e-3f);
    EXPECT_GT(view.z, 0.0f);
    EXPECT_GT(camera->GetTransform().Position().y, 10.0f);
    // Turning the hull does not turn the view: up on the screen stays world +Z.
    tank->GetComponent<battle::TankActor>()->SetRotaion(1.0f);
    // Both points are compared with the tank's place in the view taken before the hull turned: a
    // step along +Z must still land higher, and one along +X further right.
    EXPECT_GT(camera->WorldToViewportPoint(at + glm::vec3(0, 0, 1)).y, view.y);
    EXPECT_GT(camera->WorldToViewportPoint(at + glm::vec3(1, 0, 0)).x, view.x);
}

class BootTemplatesTest : public logintest::LoginFixture {};

TEST_F(BootTemplatesTest, TheLoginControllerGetsATemplatePerColour) {
    Boot();
    Ref<login::LoginManager> manager = Manager();
    ASSERT_TRUE(manager);
    // The lookups below read the list by index, so its length has to be right before they run.
    ASSERT_EQ(manager->mTankActorPrefab.size(), static_cast<size_t>(scenes::kTankColourCount));
    // Ids below 1 fall back to the first colour: -3 and 0 both give Tank1. From 1 to 10 the id
    // picks the template of the same number.
    const struct {
        int colourId;
        const char* tank;
    } cases[] = {{-3, "Tank1"}, {0, "Tank1"}, {1, "Tank1"}, {2, "Tank2"}, {3, "Tank3"}, {10, "Tank10"}};
    for (const auto& c : cases) {
        engine::PrefabPtr prefab = manager->GetTank(c.colourId);
        ASSERT_TRUE(prefab) << c.colourId;
        EXPECT_EQ(prefab->Name(), c.tank) << c.colourId;
    }
    // Compares the prefabs themselves and not only their names, so GetTank has to hand out the
    // stored template.
    EXPECT_EQ(manager->GetTank(0), manager->mTankActorPrefab[0]);
    EXPECT_EQ(manager->GetTank(3), manager->mTankActorPrefab[2]);
    // The fallback works at the low end only: an id past the last colour gives no prefab, and
    // callers have to allow for that.
    EXPECT_FALSE(manager->GetTank(11));

    // The battle's world scene is the arena, not a stand-in.
    engine::SceneManager::LoadScene("SceneTemplate", engine::LoadSceneMode::Additive);
    // The objects are looked up after a frame has run. The additive load leaves the boot scene in
    // place beside the arena.
    Step();
    EXPECT_TRUE(GameObject::Find("Brick1"));
    EXPECT_TRUE(GameObject::Find("DeathCamera"));
}

}  // namespace
}  // namespace scenestest

namespace scenestest {
namespace {

// A destroyed tank bursts: the pieces fly up and out and are gone within a
// second, the flash fades, and the charred wreck stays until the effect's
// end, when the tank actor destroys it.
TEST_F(TankTemplatesTest, TheDeathBurstsAndLeavesItsWreckUntilTheEffectEnds) {
    const scenes::BattleTemplates templates = scenes::MakeBattleTemplates();
    Ref<GameObject> boom = engine::Object::Instantiate(templates.mTankExplosion);
    Ref<battle::DeathBurst> burst = boom->GetComponent<battle::DeathBurst>();
    ASSERT_TRUE(burst && burst->mFlash && burst->mWreck);
    // The loops over the debris would pass on an empty list, so a minimum number of pieces is
    // required first.
    ASSERT_GE(burst->mDebris.size(), 6u);
    // The effect and the burst must last equally long, since the wreck is meant to stay until the
    // effect ends and no longer.
    EXPECT_FLOAT_EQ(boom->GetComponent<engine::ParticleSystem>()->Duration(), burst->mSeconds);
    // Each frame is 0.02 s and the calls add up: 10 frames reach 0.2 s, and 50 more reach 1.2 s.
    auto frames = [](int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(0.02);
    };
    frames(10);  // 0.2 s
    for (const auto& piece : burst->mDebris) {
        // Local positions, so flight is measured from the burst itself; x and z together give the
        // distance outwards and y the height.
        const glm::vec3 p = piece->GetTransform().LocalPosition();
        EXPECT_GT(std::hypot(p.x, p.z), 0.5f);
        EXPECT_GT(p.y, 0.6f);
        EXPECT_TRUE(piece->Enabled());
    }
    EXPECT_TRUE(burst->mWreck->Enabled());
    frames(50);  // 1.2 s
    for (const auto& piece : burst->mDebris) EXPECT_FALSE(piece->Enabled());
    EXPECT_FALSE(burst->mFlash->Enabled());
    EXPECT_TRUE(burst->mWreck->Enabled());
    // Enabled alone would not show a wreck that is fading, so its alpha must still be full at 1.2
    // s.
    EXPECT_FLOAT_EQ(burst->mWreck->GetColor().a, 1.0f);
    // Covers the time left after 1.2 s, rounded up to whole frames, plus one frame so that
    // rounding cannot stop just short. A burst of 3 s, for example, leaves 1.8 s, or about 90
    // frames and one more.
    frames(static_cast<int>(std::ceil((burst->mSeconds - 1.2f) / 0.02f)) + 1);
    EXPECT_FALSE(burst->mWreck->Enabled());
}

}  // namespace
}  // namespace scenestest

// The "SceneTemplate" scene: the arena as the packaged arena file lays it
// out, what a bad file gives, and the death camera.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/math/rotation.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/sphere_collider.h"
#include "engine/platform/resources.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "scenes/arena_file.h"
#include "scenes/scene_template.h"
#include "world/arena_markers.h"

namespace scenestest {
namespace {

using engine::FindInactive;
using engine::GameObject;
using engine::Ref;

// Fixture for tests that share the engine's static state. A test may first register an arena
// resource or set the screen size, then calls Load and examines the result through component
// searches and physics queries.
class SceneTemplateTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    // Runs before and after each test, and also between the cases of a loop inside one test, so
    // that a loaded scene, registered resource or screen size from one run cannot decide the
    // outcome of the next.
    static void ResetAll() {
        engine::Engine::Reset();
        engine::Physics::Reset();
        engine::Resources::Reset();
        engine::Screen::Reset();
    }

    // The arena resource is bound when the scene is registered, because LoadScene takes only the
    // scene's name; registration therefore has to come first. One 0.02 s step runs before the
    // caller looks at anything.
    static void Load(const std::string& arenaResource = std::string(scenes::kArenaResource)) {
        scenes::RegisterSceneTemplate(arenaResource);
        engine::SceneManager::LoadScene(std::string(scenes::kSceneTemplateScene));
        engine::Engine::Step(0.02);
    }

    // Inactive objects are included because the player starts are deactivated in play and a plain
    // search could miss them. With no scene root the result is empty, so Count reports zeros
    // instead of failing on a null reference.
    template <typename T>
    static std::vector<Ref<T>> All() {
        Ref<GameObject> root = GameObject::Find(scenes::kSceneTemplateRoot);
        if (!root) return {};
        return root->GetComponentsInChildren<T>(FindInactive::Include);
    }

    // The tests fill this by position, so the field order matters: Counts{1, 13, 4, 4, 12} means 1
    // ground, 13 boxes, 4 spheres, 4 capsules and 12 starts.
    struct Counts {
        size_t grounds, boxes, spheres, capsules, starts;
        bool operator==(const Counts&) const = default;
    };
    static Counts Count() {
        Counts c{All<world::SceneGround>().size(), 0, 0, 0, All<world::ScenePlayerStart>().size()};
        // Bricks are sorted by the collider on their own object. The ground has a box collider
        // too, but it is not a SceneBrick and so does not add to the boxes.
        for (const Ref<world::SceneBrick>& brick : All<world::SceneBrick>()) {
            if (brick->GetComponent<engine::BoxCollider>()) ++c.boxes;
            if (brick->GetComponent<engine::SphereCollider>()) ++c.spheres;
            if (brick->GetComponent<engine::CapsuleCollider>()) ++c.capsules;
        }
        return c;
    }

    // The brick objects the query finds around a point.
    static std::vector<Ref<GameObject>> BricksAt(glm::vec3 p, float radius = 0.01f) {
        std::vector<Ref<GameObject>> out;
        for (const Ref<engine::Collider>& c : engine::Physics::OverlapSphere(p, radius)) {
            // Drops colliders that are not bricks, such as the ground. The list has one entry per
            // collider, so a brick with two colliders at the point would appear twice.
            if (c->GetComponent<world::SceneBrick>()) out.emplace_back(&c->GetGameObject());
        }
        return out;
    }
};

TEST_F(SceneTemplateTest, ThePackagedArenaBuildsEveryPiece) {
    Load();
    // One ground; 13 box walls and blocks, 4 rocks, 4 pillars; 12 starts.
    EXPECT_EQ(Count(), (Counts{1, 13, 4, 4, 12}));

    Ref<GameObject> ground = GameObject::Find("Ground");
    ASSERT_TRUE(ground);
    const engine::Bounds top = ground->GetComponent<engine::BoxCollider>()->GetBounds();
    EXPECT_FLOAT_EQ(top.max.y, 0.0f);
    // With the top at y = 0 and a thickness of 1, the ground fills y from -1 to 0, and bricks can
    // be placed by their height above zero.
    EXPECT_EQ(top.Size(), glm::vec3(60, 1, 60));
    // The drawn box is the collider's.
    const engine::Bounds drawn = ground->GetComponent<engine::Renderer>()->WorldBounds();
    EXPECT_EQ(drawn.min, top.min);
    EXPECT_EQ(drawn.max, top.max);

    // Spawn markers are hidden in play.
    for (const Ref<world::ScenePlayerStart>& start : All<world::ScenePlayerStart>()) {
        EXPECT_FALSE(start->GetGameObject().ActiveSelf()) << start->GetGameObject().Name();
    }
}

TEST_F(SceneTemplateTest, EveryBrickStandsWhereTheFilePutsIt) {
    Load();
    // Reads the file separately from the scene, so the expected positions and headings come from
    // the data and not from numbers copied into the test.
    const GSProto::GameScene file = scenes::LoadArenaFile();
    int bricks = 0;
    for (const GSProto::SceneItem& item : file.szsceneitemlist()) {
        if (item.isceneitemtype() != GSProto::enSceneItem_Brick) continue;
        ++bricks;
        const glm::vec3 at{item.pos().x(), item.pos().y(), item.pos().z()};
        const std::vector<Ref<GameObject>> found = BricksAt(at);
        // Exactly one brick may cover each listed centre: none means it was not built or stands
        // elsewhere, two means bricks overlap there. Stopping here also keeps found[0] valid
        // below.
        ASSERT_EQ(found.size(), 1u) << "at " << at.x << "," << at.y << "," << at.z;
        EXPECT_EQ(found[0]->GetTransform().Position(), at);
        EXPECT_TRUE(engine::QuatApproxEqual(found[0]->GetTransform().Rotation(), engine::HeadingRotation(item.rotation())));
    }
    // The 13 boxes, 4 spheres and 4 capsules together. Without this total the loop would pass on a
    // file that lists no bricks.
    EXPECT_EQ(bricks, 21);
}

TEST_F(SceneTemplateTest, ShapesHaveTheFilesSizes) {
    Load();
    struct Case {
        const char* what;
        glm::vec3 point;
        bool hit;
    };
    // Points lie close to either side of a surface, but further from it than the 0.01 probe
    // radius. The rock's edge is bracketed at z = 21.45 and 21.55. The turned block has half
    // extents of 2, so its corner reaches 2 * sqrt(2) = 2.83 on X and 2.7 hits; (1.9, 1.9) is 2.69
    // out along the diagonal, where the turned face is only 2 away, so it misses.
    const Case cases[] = {
        {"north wall, inside its far corner", {30.9f, 1.9f, 30.9f}, true},
        {"north wall, above it", {0.0f, 2.1f, 30.5f}, false},
        {"rock, just inside its radius", {8.0f, 0.5f, 21.45f}, true},
        {"rock, just outside", {8.0f, 0.5f, 21.55f}, false},
        {"pillar, just under its top (caps included)", {6.0f, 2.95f, 6.0f}, true},
        {"pillar, just over its top", {6.0f, 3.05f, 6.0f}, false},
        {"pillar, just outside its side", {6.85f, 1.5f, 6.0f}, false},
        // The centre block is turned 45 degrees: its corners point along the axes.
        {"turned block, its corner on +X", {2.7f, 1.0f, 0.0f}, true},
        {"turned block, where an unturned corner would be", {1.9f, 1.0f, 1.9f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(!BricksAt(c.point).empty(), c.hit) << c.what;
}

TEST_F(SceneTemplateTest, ATurnedBricksColliderCarriesTheTurn) {
    Load();
    const std::vector<Ref<GameObject>> found = BricksAt({0.0f, 1.0f, 0.0f});
    ASSERT_EQ(found.size(), 1u);
    Ref<engine::BoxCollider> box = found[0]->GetComponent<engine::BoxCollider>();
    ASSERT_TRUE(box);
    const engine::Collider::WorldShape world = box->GetWorldShape();
    // The world shape is a variant, and get_if gives null for any other alternative. A turned box
    // must stay an oriented box with its own half extents, not become a larger axis-aligned one.
    const auto* shape = std::get_if<engine::OrientedBox>(&world);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(engine::QuatApproxEqual(shape->rotation, engine::HeadingRotation(0.7853982f)));
    EXPECT_NEAR(shape->halfExtents.x, 2.0f, 1e-5f);
    // The renderer turns with it: its world box spans the diagonal.
    const engine::Bounds drawn = found[0]->GetComponent<engine::Renderer>()->WorldBounds();
    // Turned by pi/4, half extents of 2 reach 2 * cos + 2 * sin = 2.828 along X from the block's
    // centre at x = 0.
    EXPECT_NEAR(drawn.max.x, 2.0f * std::sqrt(2.0f), 1e-4f);
}

TEST_F(SceneTemplateTest, ABadOrMissingArenaFileLogsAndGivesAnEmptyArena) {
    struct Case {
        const char* resource;
        const char* text;  // null: not there at all
        const char* logged;
    };
    const Case cases[] = {
        {"arena_missing.txt", nullptr, "Arena Missing|arena_missing.txt"},
        {"arena_garbage.txt", "this is { not an arena", "Arena Parse Fail|arena_garbage.txt"},
        {"arena_unknown.txt", "szSceneItemList { colour: 3 }", "Arena Parse Fail|"},
        // pos and rotation are required.
        {"arena_partial.txt", "szSceneItemList { iSceneItemType: 2 iShapeType: 1 boxShape { x: 1 y: 1 z: 1 } }",
         "Arena Parse Fail|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        // The previous case's scene and resources are still present at this point, since SetUp
        // runs once for the whole loop.
        ResetAll();
        // A null text leaves the name unregistered, which tests a missing file and not an empty
        // one.
        if (c.text) {
            ASSERT_TRUE(engine::Resources::Register(c.resource, std::string_view(c.text)));
        }
        // The capture has to exist before Load, because the arena messages are logged while the
        // scene is being built.
        engine::Log::Capture log;
        Load(c.resource);
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(Count(), (Counts{0, 0, 0, 0, 0}));
        // The rest of the scene is there all the same.
        EXPECT_TRUE(GameObject::Find(scenes::kSceneTemplateRoot));
        EXPECT_TRUE(GameObject::Find("DeathCamera"));
    }
}

TEST_F(SceneTemplateTest, ItemsThatCannotBeBuiltAreSkippedAndTheRestStays) {
    // Only the first and last items can be built: a box and a player start. The seven between them
    // fail in turn on a missing boxShape, a NaN position, an infinite rotation, a negative radius,
    // an unknown shape type, a ground of zero width and an unknown item type.
    ASSERT_TRUE(engine::Resources::Register("arena_mixed.txt", std::string_view(R"(
        szSceneItemList { iSceneItemType: 2 pos { x: 1 y: 1 z: 1 } rotation: 0 iShapeType: 1 boxShape { x: 1 y: 2 z: 1 } }
        szSceneItemList { iSceneItemType: 2 pos { x: 5 y: 1 z: 1 } rotation: 0 iShapeType: 1 }
        szSceneItemList { iSceneItemType: 2 pos { x: nan y: 1 z: 1 } rotation: 0 iShapeType: 2 sphereShape { radius: 1 } }
        szSceneItemList { iSceneItemType: 2 pos { x: 9 y: 1 z: 1 } rotation: inf iShapeType: 2 sphereShape { radius: 1 } }
        szSceneItemList { iSceneItemType: 2 pos { x: 9 y: 1 z: 9 } rotation: 0 iShapeType: 2 sphereShape { radius: -1 } }
        szSceneItemList { iSceneItemType: 2 pos { x: 9 y: 1 z: 5 } rotation: 0 iShapeType: 7 }
        szSceneItemList { iSceneItemType: 1 pos { x: 0 y: -1 z: 0 } rotation: 0 iShapeType: 1 boxShape { x: 0 y: 2 z: 10 } }
        szSceneItemList { iSceneItemType: 9 pos { x: 0 y: 0 z: 0 } rotation: 0 }
        szSceneItemList { iSceneItemType: 3 pos { x: 4 y: 0 z: 4 } rotation: 1 }
    )")));
    engine::Log::Capture log;
    Load("arena_mixed.txt");
    EXPECT_EQ(Count(), (Counts{0, 1, 0, 0, 1}));
    EXPECT_EQ(log.Count("Arena Item Skipped|"), 7u);
    // Items are numbered from 1 in the log: the box without a shape is the second line of the
    // text, and item type 9 is on the eighth.
    EXPECT_TRUE(log.Contains("Arena Item Skipped|2: box without boxShape"));
    EXPECT_TRUE(log.Contains("Arena Item Skipped|8: unknown item type 9"));
}

TEST_F(SceneTemplateTest, TheDeathCameraWaitsDisabledAndLooksDownAtWhereItIsMoved) {
    engine::Screen::SetSize(1136, 640);
    Load();
    Ref<GameObject> dc = GameObject::Find("DeathCamera");
    ASSERT_TRUE(dc);
    Ref<engine::Camera> camera = dc->GetComponentInChildren<engine::Camera>(FindInactive::Include);
    ASSERT_TRUE(camera);
    EXPECT_FALSE(camera->Enabled());
    EXPECT_FALSE(camera->Orthographic());

    // A death moves the object to the tank: the tank is then in the middle
    // of the picture, seen from above.
    const glm::vec3 tank{-18.0f, 0.0f, 7.0f};
    // Only the DeathCamera object is moved. The camera is found on it or below it, so it has to
    // follow with its offset and downward view kept.
    dc->GetTransform().SetPosition(tank);
    const glm::vec3 view = camera->WorldToViewportPoint(tank);
    EXPECT_NEAR(view.x, 0.5f, 1e-3f);
    EXPECT_NEAR(view.y, 0.5f, 1e-3f);
    // The viewport's z is the distance in front of the camera, so a positive value also rules out
    // a tank that projects to the centre from behind.
    EXPECT_GT(view.z, 10.0f);
    EXPECT_GT(camera->GetTransform().Position().y, tank.y + 10.0f);
    // Up on the screen is world +Z, right is world +X.
    EXPECT_GT(camera->WorldToViewportPoint(tank + glm::vec3(0, 0, 1)).y, view.y);
    // A camera rolled or mirrored about its line of sight would pass the centre checks and fail
    // the direction checks.
    EXPECT_GT(camera->WorldToViewportPoint(tank + glm::vec3(1, 0, 0)).x, view.x);
}

}  // namespace
}  // namespace scenestest

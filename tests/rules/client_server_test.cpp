// One arena, two readers: each case is an arena the client builds its
// battle scene from and the server its obstacles, and both must push a tank
// to the same place and refuse the same items for the same reason.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <optional>
#include <string>
#include <vector>

#include "battle/bullet_move.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "movement/push_out.h"
#include "rules/shell_rule.h"
#include "rules/arena_rules.h"
#include "rules/game_rules.h"
#include "scenes/scene_template.h"
#include "server/arena.h"
#include "server/collision.h"

namespace rulestest {

using namespace rules;

namespace {

// Checks that the client and the server read one arena text in the same way. Each test builds its
// scene by joining a fixed ground and start item with one obstacle from Brick, then passes the
// parsed scene to both ends. The client end builds engine objects and runs its own push-out or
// shell code on them; the server end makes an Arena and queries its obstacles. The engine's scene
// is global state, so it is emptied before each test, after it, and between cases. The tables also
// state what should happen, so two ends that agree on doing nothing still fail.
constexpr const char* kGroundAndStart =
    "szSceneItemList { iSceneItemType: 1 pos { x: 0 y: -0.5 z: 0 } rotation: 0 iShapeType: 1 "
    "boxShape { x: 60 y: 1 z: 60 } }\n"
    "szSceneItemList { iSceneItemType: 3 pos { x: 20 y: 0 z: 20 } rotation: 0 }\n";

std::string Brick(const std::string& pos, float rotation, const std::string& shape) {
    return "szSceneItemList { iSceneItemType: 2 pos { " + pos + " } rotation: " + std::to_string(rotation) + " " +
           shape + " }\n";
}

GSProto::GameScene Parse(const std::string& text) {
    GSProto::GameScene scene;
    std::string error;
    // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
    // value. After a failed parse the test goes on with whatever the scene holds.
    EXPECT_TRUE(ParseArenaText(text, scene, error)) << error;
    return scene;
}

class ClientServerTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Engine::Reset(); }
    void TearDown() override { engine::Engine::Reset(); }

    // Where the client's push-out pass puts a tank standing at `at`.
    static glm::vec3 ClientPush(const GSProto::GameScene& scene, glm::vec3 at) {
        scenes::BuildArena(scene);
        engine::Ref<engine::GameObject> self = engine::GameObject::Create("Self");
        std::vector<engine::Ref<engine::Collider>> scratch;
        const glm::vec3 got = movement::ApplyPushOut(*self, at, kTankRadius, scratch);
        // The engine must be emptied before the next case builds its arena; a brick left over
        // would push the tank on the client only. The result is a plain vector, so it outlives the
        // reset.
        engine::Engine::Reset();
        return got;
    }

    static glm::vec3 ServerPush(const GSProto::GameScene& scene, glm::vec3 at) {
        std::string error;
        std::optional<server::Arena> arena = server::Arena::FromScene(scene, error);
        EXPECT_TRUE(arena) << error;
        // A refused arena gives the tank's own position back, so the case fails on its
        // expectations instead of reading an empty optional.
        if (!arena) return at;
        return server::PushOut(at, kTankRadius, arena->Obstacles(), {});
    }
};

TEST_F(ClientServerTest, BothEndsPushATankToTheSamePlace) {
    struct Case {
        const char* name;
        std::string brick;
        glm::vec3 tank;
        bool pushed;  // so the table cannot pass by nobody pushing at all
    };
    const std::string box = "iShapeType: 1 boxShape { x: 2 y: 2 z: 2 }";
    const std::string sphere = "iShapeType: 2 sphereShape { radius: 1.5 }";
    const std::string capsule = "iShapeType: 3 capsuleShape { radius: 0.8 height: 3 }";
    // The box rows have a near face at x = 5 - 1 = 4. With a tank radius of 0.75, the tank at 3.6
    // is 0.4 away, more than half the radius, and is set to the full radius at x = 3.25. The one
    // at 3.8 is 0.2 away, less than half, and only doubles its distance, to x = 3.6. A centre
    // inside the box has no direction to be pushed in and stays.
    const std::vector<Case> cases = {
        {"shallow overlap of a box face", Brick("x: 5 y: 1 z: 0", 0, box), {3.6f, 0, 0.5f}, true},
        {"deep overlap of a box face", Brick("x: 5 y: 1 z: 0", 0, box), {3.8f, 0, -0.5f}, true},
        {"near a box corner", Brick("x: 5 y: 1 z: 0", 0, box), {3.5f, 0, 1.4f}, true},
        {"centre inside a box", Brick("x: 5 y: 1 z: 0", 0, box), {5.2f, 0, 0.1f}, false},
        {"clear of a box", Brick("x: 5 y: 1 z: 0", 0, box), {2.0f, 0, 0}, false},
        {"rotated box, off its diagonal", Brick("x: 5 y: 1 z: 0", 0.7853982f, box), {3.6f, 0, 0.4f}, true},
        {"rotated box, a third of a turn", Brick("x: 5 y: 1 z: 0", 2.0f, box), {5.0f, 0, 1.9f}, true},
        {"outside a sphere", Brick("x: 0 y: 1 z: 5", 0, sphere), {0.5f, 0, 3.3f}, true},
        {"inside a sphere", Brick("x: 0 y: 1 z: 5", 0, sphere), {0.3f, 0, 4.2f}, true},
        {"beside a capsule", Brick("x: -5 y: 1.5 z: 0", 0, capsule), {-3.9f, 0, 0.2f}, true},
        {"a box above the tank's reach", Brick("x: 0 y: 4 z: -5", 0, box), {0.5f, 0, -5.5f}, false},
    };
    for (const Case& c : cases) {
        const GSProto::GameScene scene = Parse(std::string(kGroundAndStart) + c.brick);
        const glm::vec3 client = ClientPush(scene, c.tank);
        const glm::vec3 server = ServerPush(scene, c.tank);
        EXPECT_NEAR(client.x, server.x, 1e-5f) << c.name;
        EXPECT_NEAR(client.z, server.z, 1e-5f) << c.name;
        // Height is compared exactly because the push is horizontal and must hand y through
        // untouched.
        EXPECT_EQ(client.y, server.y) << c.name;
        // Testing the server's result alone is enough here, as the lines above already tie the
        // client's to it. The 1e-4 threshold keeps rounding from counting as a push.
        EXPECT_EQ(glm::distance(server, c.tank) > 1e-4f, c.pushed) << c.name;
    }
}

// A shell the shooter's client shows stops at the same point of its line as
// the server's meets the arena: for shells that graze a corner too.
TEST_F(ClientServerTest, BothEndsStopAShellAtTheSamePointOfItsLine) {
    struct Case {
        const char* name;
        std::string brick;
        glm::vec3 tank;
        float heading;
        bool stops;
    };
    const std::string box = "iShapeType: 1 boxShape { x: 2 y: 2 z: 2 }";
    const std::string wall = "iShapeType: 1 boxShape { x: 6 y: 2 z: 1.5 }";
    const std::string sphere = "iShapeType: 2 sphereShape { radius: 1.5 }";
    // Heading 0 flies along +X and a quarter turn along -Z. The side rows bracket the shell's
    // radius: a box centred at z = 1.18 has its side 1.18 - 1 = 0.18 from the line and stops the
    // shell, while at 1.21 the gap is 0.21 and it passes. The sphere rows do the same with gaps of
    // 0.19 and 0.21.
    const std::vector<Case> cases = {
        {"square on a box", Brick("x: 6 y: 1 z: 0", 0, box), {0, 0, 0}, 0.0f, true},
        {"along a box's side", Brick("x: 6 y: 1 z: 1.18", 0, box), {0, 0, 0}, 0.0f, true},
        {"just clear of a box's side", Brick("x: 6 y: 1 z: 1.21", 0, box), {0, 0, 0}, 0.0f, false},
        {"into a turned wall", Brick("x: -18 y: 1 z: -18", 0.7853982f, wall), {-13.46f, 0, -15.31f}, 2.4f, true},
        {"at a sphere", Brick("x: 0 y: 1 z: -6", 0, sphere), {0.9f, 0, 0}, 1.5707964f, true},
        // Within reach of the sphere for a third of a unit of the line: a
        // point or two of it, as many for each end.
        {"grazing a sphere", Brick("x: 6 y: 0.5 z: 1.69", 0, sphere), {0, 0, 0}, 0.0f, true},
        {"past a sphere", Brick("x: 6 y: 0.5 z: 1.71", 0, sphere), {0, 0, 0}, 0.0f, false},
    };
    for (const Case& c : cases) {
        const GSProto::GameScene scene = Parse(std::string(kGroundAndStart) + c.brick);
        const glm::vec3 muzzle = Muzzle(c.tank, c.heading);
        // The server: the first point of the line in the arena's way, within 20 units.
        std::string error;
        const std::optional<server::Arena> arena = server::Arena::FromScene(scene, error);
        ASSERT_TRUE(arena) << error;
        // Zero means that no sample point met the arena. It cannot be mistaken for a hit, because
        // the samples are counted from 1.
        int server = 0;
        // Ends at the first sample that overlaps, so a later obstacle on the line cannot replace
        // it.
        for (int k = 1; ShellSampleDistance(k) <= 20.0f && server == 0; ++k) {
            if (server::OverlapsAny(arena->Obstacles(), ShellPoint(muzzle, c.heading, ShellSampleDistance(k)), kBulletRadius)) {
                server = k;
            }
        }
        // The client: an own shell flown through the battle scene.
        scenes::BuildArena(scene);
        engine::Ref<engine::GameObject> go = engine::GameObject::Create("Shell");
        engine::Ref<battle::BulletMove> shell = go->AddComponent<battle::BulletMove>();
        shell->StartOwnShot(1, muzzle, c.heading);
        // At most 80 frames of 1/60 s, about 1.33 s of flight, so a shell that meets nothing does
        // not keep the loop going.
        for (int frame = 0; frame < 80 && !shell->Held(); ++frame) engine::Engine::Step(1.0 / 60.0);
        // Has to be read before the reset below, while the shell is still in the scene. The flight
        // is straight, so the distance from the muzzle is the distance along the line.
        const float along = glm::length(shell->GetTransform().Position() - muzzle);
        engine::Engine::Reset();
        EXPECT_EQ(server != 0, c.stops) << c.name;
        if (server == 0) {
            EXPECT_FALSE(shell && shell->Held()) << c.name;
            continue;
        }
        // The client's shell must rest on the very sample point the server found, not wherever its
        // last frame happened to carry it.
        EXPECT_NEAR(along, ShellSampleDistance(server), 1e-4f) << c.name;
    }
}

TEST_F(ClientServerTest, BothEndsRefuseTheSameItemsForTheSameReason) {
    struct Case {
        std::string brick;
        const char* reason;
    };
    // Each brick has a single fault, so the reason does not depend on the order of the checks.
    // Infinite and NaN sizes count as not positive, and a bad capsule height is reported with the
    // message for the radius.
    const std::vector<Case> cases = {
        {Brick("x: 0 y: 0 z: 0", 0, "iShapeType: 1"), "box without boxShape"},
        {Brick("x: 0 y: 0 z: 0", 0, "iShapeType: 1 boxShape { x: 1 y: 0 z: 1 }"), "box size must be positive"},
        {Brick("x: 0 y: 0 z: 0", 0, "iShapeType: 1 boxShape { x: 1 y: inf z: 1 }"), "box size must be positive"},
        {Brick("x: 0 y: 0 z: 0", 0, "iShapeType: 2"), "sphere without sphereShape"},
        {Brick("x: 0 y: 0 z: 0", 0, "iShapeType: 2 sphereShape { radius: -1 }"), "sphere radius must be positive"},
        {Brick("x: 0 y: 0 z: 0", 0, "iShapeType: 3"), "capsule without capsuleShape"},
        {Brick("x: 0 y: 0 z: 0", 0, "iShapeType: 3 capsuleShape { radius: 1 height: nan }"),
         "capsule radius must be positive"},
        {Brick("x: 0 y: 0 z: 0", 0, "iShapeType: 7"), "unknown shape type 7"},
        {Brick("x: nan y: 0 z: 0", 0, "iShapeType: 2 sphereShape { radius: 1 }"),
         "position and rotation must be finite"},
    };
    for (const Case& c : cases) {
        const GSProto::GameScene scene = Parse(std::string(kGroundAndStart) + c.brick);
        // Index 2 is the brick, after the ground and the start. The server counts items from one,
        // which is why its error names the same brick as item 3.
        const GSProto::SceneItem& item = scene.szsceneitemlist(2);
        std::string clientError;
        EXPECT_FALSE(CheckArenaItem(item, clientError)) << c.reason;
        EXPECT_EQ(clientError, c.reason);
        std::string serverError;
        // One bad item makes the server refuse the whole arena, even though the ground and the
        // start are valid.
        EXPECT_FALSE(server::Arena::FromScene(scene, serverError)) << c.reason;
        EXPECT_EQ(serverError, std::string("item 3: ") + c.reason);
    }
}

}  // namespace
}  // namespace rulestest

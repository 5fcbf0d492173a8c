/*
 * Checks that the shipped arena suits a full match, and that unusable arena text or a missing file
 * is refused with an error naming the cause. The placement checks use the collision code's own
 * overlap and heading functions, so a start is judged by the same geometry conventions as that
 * code.
 */
#include "server/arena.h"
#include "server/collision.h"
#include "server/game_rules.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace servertest {

using namespace server;

namespace {

TEST(Arena, ShippedArenaIsAFairPlaceToPlay) {
    const Arena arena = ShippedArena();
    EXPECT_FLOAT_EQ(arena.BoundsMax().x - arena.BoundsMin().x, 60.0f);
    EXPECT_FLOAT_EQ(arena.BoundsMax().y - arena.BoundsMin().y, 60.0f);
    ASSERT_GE(arena.SpawnPoints().size(), static_cast<size_t>(kMaxPlayersPerMatch));

    int boxes = 0, rotated = 0, spheres = 0, capsules = 0;
    for (const Shape& s : arena.Obstacles()) {
        boxes += s.mKind == Shape::Kind::Box;
        // A box counts as rotated only beyond 0.1 radians, so a heading that is merely close to
        // zero does not count.
        rotated += s.mKind == Shape::Kind::Box && std::abs(s.mHeading) > 0.1f;
        spheres += s.mKind == Shape::Kind::Sphere;
        capsules += s.mKind == Shape::Kind::Capsule;
    }
    EXPECT_GT(boxes, 4);
    EXPECT_GT(rotated, 0);
    EXPECT_GT(spheres, 0);
    EXPECT_GT(capsules, 0);

    // Every start is clear of obstacles and of the other starts, and faces the
    // centre; a quarter turn maps the set of starts onto itself.
    for (const SpawnPoint& p : arena.SpawnPoints()) {
        for (const Shape& s : arena.Obstacles()) {
            // The extra unit leaves a gap between a newly placed tank and the nearest obstacle.
            EXPECT_FALSE(OverlapsSphere(s, p.mPos, kTankRadius + 1.0f)) << p.mPos.x << "," << p.mPos.z;
        }
        for (const SpawnPoint& q : arena.SpawnPoints()) {
            // Compares addresses, not positions, so two separate starts at the same place are
            // still measured and fail with distance 0.
            if (&p != &q) {
                EXPECT_GT(glm::length(p.mPos - q.mPos), 4.0f * kTankRadius);
            }
        }
        const glm::vec3 facing = HeadingDirection(p.mHeading);
        // A negative dot product means the heading points less than 90 degrees away from the
        // origin: a start at (20, 0, 0) facing -X gives -20.
        EXPECT_LT(glm::dot(facing, p.mPos), 0.0f);
        bool turned = false;
        for (const SpawnPoint& q : arena.SpawnPoints()) {
            // The quarter turn takes (x, z) to (-z, x), so a start at (20, 5) needs another at
            // (-5, 20).
            turned |= glm::length(q.mPos - glm::vec3{-p.mPos.z, p.mPos.y, p.mPos.x}) < 1e-3f;
        }
        EXPECT_TRUE(turned);
    }
    // The scene goes to clients whole.
    EXPECT_GT(arena.Scene().szsceneitemlist_size(), static_cast<int>(arena.Obstacles().size()));
}

TEST(Arena, BadFilesAreRefusedWithAReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // The first text lacks its closing brace. The NaN case has no ground either, yet its error
    // must still mention "finite".
    const Case cases[] = {
        {"szSceneItemList { iSceneItemType: 1 pos { x: 0 y: 0 z: 0 } rotation: 0 iShapeType: 1", "line"},
        {"szSceneItemList { iSceneItemType: 2 pos { x: 0 y: 0 z: 0 } rotation: 0 iShapeType: 1 }", "boxShape"},
        {"szSceneItemList { iSceneItemType: 2 pos { x: 0 y: 0 z: 0 } rotation: 0 iShapeType: 7 }", "shape type"},
        {"szSceneItemList { iSceneItemType: 2 pos { x: 0 y: 0 z: 0 } rotation: 0 iShapeType: 2 "
         "sphereShape { radius: -1 } }",
         "radius"},
        {"szSceneItemList { iSceneItemType: 3 pos { x: 0 y: 0 z: 0 } rotation: 0 }", "ground"},
        {"szSceneItemList { iSceneItemType: 1 pos { x: 0 y: 0 z: 0 } rotation: 0 iShapeType: 1 "
         "boxShape { x: 10 y: 1 z: 10 } }",
         "player start"},
        {"szSceneItemList { iSceneItemType: 3 pos { x: nan y: 0 z: 0 } rotation: 0 }", "finite"},
    };
    for (const Case& c : cases) {
        // Declared afresh for each case, so an earlier message cannot satisfy a later check.
        std::string error;
        EXPECT_FALSE(Arena::FromText(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(Arena::FromFile("/nonexistent/arena.txt", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace servertest

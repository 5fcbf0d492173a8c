// The radar against tanks in the registry: where each icon sits and which
// icon it shows (the worked example, the rim, a tank on or above the local
// one), which tanks get the slots, dead tanks leaving and coming back, the
// own marker's turn, no local tank, and a radar without a range.

#include <gtest/gtest.h>

#include <memory>

#include "battle/tank_actor.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/math/rotation.h"
#include "hud/ui_radar_builder.h"
#include "tests/hud/hud_fixture.h"
#include "world/tank_actor_manager.h"

namespace hudtest {
namespace {

using engine::GameObject;
using engine::Ref;
using hud::UIRadar;
using hud::UIRadarTank;

class RadarTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        world::TankActorManager::Reset();
    }
    void TearDown() override {
        world::TankActorManager::Reset();
        HudTest::TearDown();
    }

    static Ref<UIRadar> Radar(float range, int slots) {
        return hud::BuildRadar({}, {.radarRadius = range, .miniRadius = 50.0f, .slots = slots});
    }

    static Ref<battle::TankActor> Tank(int handle, glm::vec3 pos, bool local = false) {
        Ref<GameObject> go = Obj("Tank" + std::to_string(handle));
        go->GetTransform().SetPosition(pos);
        Ref<battle::TankActor> tank = go->AddComponent<battle::TankActor>();
        tank->mEntityHandle = handle;
        tank->mLocalPlayer = local;
        world::TankActorManager::AddPlayer(tank);
        return tank;
    }

    static bool Inside(const Ref<UIRadarTank>& s) { return Shown(s->mRadarTankIconInSide); }
    static bool Outside(const Ref<UIRadarTank>& s) { return Shown(s->mRadarTankIconOutSide); }
    static bool SlotShown(const Ref<UIRadarTank>& s) { return s->GetGameObject().ActiveSelf(); }

    // The handles of the shown slots, in slot order.
    static std::vector<int> ShownHandles(const UIRadar& radar) {
        std::vector<int> out;
        for (const auto& s : radar.mRadarTankArray) {
            if (SlotShown(s)) out.push_back(s->mHandleID);
        }
        return out;
    }
};

TEST_F(RadarTest, IconsSitAtTheScaledOffsetAndTheRimTakesTheOutsideIcon) {
    const glm::vec3 me{5.0f, 0.5f, -7.0f};
    struct Case {
        glm::vec3 offset;
        glm::vec2 pos;
        bool outside;
    };
    const Case cases[] = {
        {{10, 0, 0}, {25, 0}, false},       // half the range, +x is right
        {{0, 0, 30}, {0, 50}, true},        // beyond the range: on the rim, +z is up
        {{-20, 0, 0}, {-50, 0}, false},     // exactly at the range: inside, on the rim
        {{0, 0, -20.01f}, {0, -50}, true},  // just beyond
        {{0, 0, 0}, {0, 0}, false},         // on the local tank
        {{0, 10, 0}, {0, 0}, false},        // straight above: distance 10, no x or z
        {{12, 0, 16}, {30, 40}, false},     // distance 20 along (0.6, 0.8)
    };
    Ref<UIRadar> radar = Radar(20.0f, 7);
    Tank(1, me, true);
    for (int i = 0; i < 7; ++i) Tank(10 + i, me + cases[i].offset);
    Frames(1);

    ASSERT_EQ(radar->mGameRadarTankDataList.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const Ref<UIRadarTank>& slot = radar->mRadarTankArray[i];
        ASSERT_TRUE(SlotShown(slot));
        EXPECT_EQ(slot->mHandleID, 10 + i);
        const glm::vec3 p = slot->GetTransform().LocalPosition();
        EXPECT_NEAR(p.x, cases[i].pos.x, 1e-3f);
        EXPECT_NEAR(p.y, cases[i].pos.y, 1e-3f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(Outside(slot), cases[i].outside);
        EXPECT_EQ(Inside(slot), !cases[i].outside);
    }
    const hud::UIRadarTankData& above = radar->mGameRadarTankDataList[5];
    EXPECT_FLOAT_EQ(above.mDistance, 10.0f);
    EXPECT_EQ(above.mNormalizeV, glm::vec3(0, 1, 0));
    EXPECT_EQ(radar->mGameRadarTankDataList[4].mNormalizeV, glm::vec3(0.0f));
    EXPECT_EQ(radar->mGameRadarTankDataList[1].mMiniRadius, 50.0f);
    EXPECT_EQ(radar->mGameRadarTankDataList[1].mRadarRadius, 20.0f);
}

TEST_F(RadarTest, TheFirstLivingTanksInRegistryOrderTakeTheSlots) {
    Ref<UIRadar> radar = Radar(30.0f, 3);
    std::vector<Ref<battle::TankActor>> tanks;
    for (int h = 2; h <= 6; ++h) tanks.push_back(Tank(h, {static_cast<float>(h), 0, 0}));
    Tank(1, {0, 0, 0}, true);  // registered late: still the centre
    Frames(1);
    EXPECT_EQ(ShownHandles(*radar), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(radar->mGameRadarTankDataList.size(), 5u);

    // A dead tank leaves at once; the next one moves up into its slot.
    tanks[1]->GetGameObject().SetActive(false);
    tanks[3]->GetGameObject().SetActive(false);
    tanks[4]->GetGameObject().SetActive(false);
    Frames(1);
    EXPECT_EQ(ShownHandles(*radar), (std::vector<int>{2, 4}));
    EXPECT_FALSE(SlotShown(radar->mRadarTankArray[2]));

    // Revived, it is back in its registry place.
    tanks[1]->GetGameObject().SetActive(true);
    Frames(1);
    EXPECT_EQ(ShownHandles(*radar), (std::vector<int>{2, 3, 4}));

    // A destroyed tank (a scene change) counts as gone.
    engine::Object::Destroy(&tanks[0]->GetGameObject());
    Frames(1);
    EXPECT_EQ(ShownHandles(*radar), (std::vector<int>{3, 4}));
}

TEST_F(RadarTest, TheOwnMarkerTurnsAgainstTheHeadingAboutTheScreenAxis) {
    Ref<UIRadar> radar = Radar(30.0f, 2);
    Ref<battle::TankActor> me = Tank(1, {0, 0, 0}, true);
    Frames(1);
    EXPECT_TRUE(engine::QuatApproxEqual(radar->mSelf->GetTransform().Rotation(), engine::kQuaternionIdentity));

    me->mAngle = engine::kPi / 2;
    Frames(1);
    // The hull's forward, world (0, 0, -1), is radar down.
    const glm::vec3 nose = engine::Rotate(radar->mSelf->GetTransform().Rotation(), {1, 0, 0});
    EXPECT_NEAR(nose.x, 0.0f, 1e-5f);
    EXPECT_NEAR(nose.y, -1.0f, 1e-5f);
    EXPECT_TRUE(engine::QuatApproxEqual(radar->mSelf->GetTransform().Rotation(),
                                        engine::AngleAxis(-90.0f, {0, 0, 1})));
}

TEST_F(RadarTest, WithoutALocalTankTheWorldOriginIsTheCentreAndTheMarkerStays) {
    Ref<UIRadar> radar = Radar(20.0f, 2);
    const glm::quat scene = engine::AngleAxis(30.0f, {0, 0, 1});
    radar->mSelf->GetTransform().SetRotation(scene);
    Tank(2, {10, 0, 0});
    Ref<battle::TankActor> gone = Tank(1, {50, 0, 50}, true);
    engine::Object::Destroy(&gone->GetGameObject());
    Frames(1);
    ASSERT_EQ(ShownHandles(*radar), std::vector<int>{2});
    EXPECT_NEAR(radar->mRadarTankArray[0]->GetTransform().LocalPosition().x, 25.0f, 1e-3f);
    EXPECT_TRUE(engine::QuatApproxEqual(radar->mSelf->GetTransform().Rotation(), scene));
}

TEST_F(RadarTest, ARadarWithoutARangeLogsOnceAndShowsNoIcons) {
    engine::Log::Capture capture(engine::LogLevel::Info);
    engine::CapturingLogSink* sink = &capture.Sink();
    for (float range : {0.0f, -5.0f}) {
        SCOPED_TRACE(range);
        sink->Clear();
        Ref<UIRadar> radar = Radar(range, 2);
        Tank(1, {0, 0, 0}, true);
        Tank(2, {3, 0, 4});
        Frames(3);
        EXPECT_EQ(sink->Count("Invalid Radar Radius|"), 1u);
        EXPECT_TRUE(ShownHandles(*radar).empty());
        const glm::vec3 p = radar->mRadarTankArray[0]->GetTransform().LocalPosition();
        EXPECT_FALSE(std::isnan(p.x));
        ResetWorld();
        world::TankActorManager::Reset();
    }
}

}  // namespace
}  // namespace hudtest

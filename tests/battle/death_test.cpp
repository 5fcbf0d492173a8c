/*
 * Sends death and revive messages to a running match and checks what the tank, its name tag, the
 * cameras and the HUD do in answer. The fixture adds a switched-off death camera to the scene
 * before a test starts its match. Tank and camera change as soon as a message is sent, while the
 * revive countdown opens only after about a second of frames, at 0.02 s a frame. So the frame
 * counts in the tests decide which side of that delay is checked.
 */
#include "battle_fixture.h"

namespace battletest {
namespace {

class DeathTest : public BattleTest {
protected:
    Ref<engine::Camera> mDeathCam;

    void SetUp() override {
        BattleTest::SetUp();
        auto dc = engine::GameObject::Create("DeathCamera");
        // The camera hangs below the object that is moved to the place of death, so its own local
        // offset and tilt survive the move.
        auto camGo = engine::GameObject::Create("Cam", T(dc));
        mDeathCam = camGo->AddComponent<engine::Camera>();
        // Starts off, so a test that finds it enabled knows that the death did it.
        mDeathCam->SetEnabled(false);
    }
};

TEST_F(DeathTest, RemoteDeathHidesTankAndTagAndTouchesNoCameraOrHud) {
    StartMatch({{7, "bot"}});
    auto tank = Tank(7);
    auto tag = tank->mHeadName;
    // Joining has already made HUD calls; clearing them leaves only what the death causes.
    mHud->mCalls.clear();
    engine::AudioSource::ClearPlayed();
    Send(DeathMsg(7, kLocal));
    EXPECT_FALSE(tank->GetGameObject().ActiveSelf());
    EXPECT_FALSE(tag->ActiveSelf());
    EXPECT_FALSE(mDeathCam->Enabled());
    EXPECT_EQ(mHud->Count("CloseBullet"), 0u);
    auto boom = engine::GameObject::Find("Explosion");
    ASSERT_TRUE(boom);
    EXPECT_EQ(engine::AudioSource::PlayedClips().at(0).mName, "death");
    Frames(101);  // the effect lasts 2 s
    EXPECT_FALSE(boom->ActiveSelf());
    // About two seconds have passed, well beyond the delay after a local death, so a countdown for
    // a remote one would have shown by now.
    EXPECT_EQ(mHud->Count("OpenRePlay"), 0u);
    // The tag stays hidden while dead and comes back after the revive.
    Send(ReliveMsg(7, 0, 0));
    Frames(1);
    EXPECT_TRUE(tag->ActiveSelf());
}

TEST_F(DeathTest, LocalDeathSwitchesToTheDeathCameraAndOpensTheCountdownASecondLater) {
    auto local = StartMatch();
    // Away from the place given by the join, so the death camera can only have taken (3, 0, 4)
    // from the tank itself.
    local->GetTransform().SetPosition({3, 0, 4});
    // A shot the server has not announced by the death went to a destroyed tank: it ends with it.
    local->ShowOwnShot(Pos(local), 0.0f);
    ASSERT_EQ(local->PendingShots().size(), 1u);
    // Fetched before the death, which empties the list of pending shots.
    engine::Ref<battle::BulletMove> shell = local->PendingShots().front().mShell;
    ASSERT_TRUE(shell);
    Send(DeathMsg(kLocal, 7, 5));
    EXPECT_TRUE(local->PendingShots().empty());
    Frames(1);
    EXPECT_FALSE(shell && shell->GetGameObject().ActiveSelf());  // back in its pool
    EXPECT_FALSE(local->GetGameObject().ActiveSelf());
    EXPECT_EQ(mHud->Count("CloseBullet"), 1u);
    EXPECT_TRUE(mDeathCam->Enabled());
    EXPECT_EQ(engine::GameObject::Find("DeathCamera")->GetTransform().Position(), glm::vec3(3, 0, 4));
    // With the frame above this makes 46 frames, 0.92 s: just short of the delay. Ten more make
    // 1.12 s, just past it.
    Frames(45);
    EXPECT_EQ(mHud->Count("OpenRePlay"), 0u);
    Frames(10);
    EXPECT_EQ(mHud->Count("OpenRePlay"), 1u);
    // The HUD gets the 5 of the message as sent; the second of delay is not taken off.
    EXPECT_EQ(mHud->mRePlay, 5);
}

// While the local tank is dead its own camera is inactive and the death
// camera draws: the tags must sit where that camera shows their tanks, not
// where the dead tank's camera would.
TEST_F(DeathTest, WhileDeadTagsArePlacedThroughTheCameraThatDraws) {
    auto local = StartMatch({{7, "bot"}});
    mDeathCam->GetTransform().SetLocalPosition({0, 25, -12});
    // Tilted and set back, unlike the tank's own camera, which looks straight down, so the two
    // show a tank at different screen points.
    mDeathCam->GetTransform().SetLocalRotation(engine::QuatFromEuler(62.0f, 0.0f, 0.0f));
    Send(DeathMsg(kLocal, 7, 5));
    auto tag = Tank(7)->mHeadName;
    ASSERT_TRUE(tag);
    for (const glm::vec3 at : {glm::vec3(4, 0, 6), glm::vec3(-7, 0, 12)}) {
        Tank(7)->GetTransform().SetPosition(at);
        Frames(1);
        ASSERT_TRUE(tag->ActiveSelf());
        const glm::vec3 want = mDeathCam->WorldToScreenPoint(at);
        // The tag lives on the overlay, so its position is turned back into screen pixels there
        // before it is compared with the death camera's view of the tank.
        const glm::vec3 got = mHud->mOverlay->WorldToScreenPoint(tag->GetTransform().Position());
        EXPECT_NEAR(got.x, want.x, 2.0f) << at.x;
        EXPECT_NEAR(got.y, want.y, 2.0f) << at.x;
    }
    EXPECT_EQ(world::BattleViewCamera(), mDeathCam);
    Send(ReliveMsg(kLocal, 0, 0));
    EXPECT_EQ(world::BattleViewCamera(), local->mCamera);
}

TEST_F(DeathTest, ReviveWithinTheSecondStillOpensTheCountdownAfterwards) {
    auto local = StartMatch();
    Send(DeathMsg(kLocal, 7, 5));
    // Only 0.2 s into the delay. The revive does not cancel the pending countdown, which opens 1.1
    // s after the death.
    Frames(10);
    Send(ReliveMsg(kLocal, 1, 1));
    EXPECT_TRUE(local->GetGameObject().ActiveSelf());
    EXPECT_FALSE(mDeathCam->Enabled());
    EXPECT_EQ(mHud->Count("CloseRePlay"), 1u);
    Frames(45);
    EXPECT_EQ(mHud->Count("OpenRePlay"), 1u);
    // A call that is absent would be found at the end of the list and pass as later, so the count
    // above has to be checked first.
    EXPECT_GT(std::find(mHud->mCalls.begin(), mHud->mCalls.end(), "OpenRePlay"),
              std::find(mHud->mCalls.begin(), mHud->mCalls.end(), "CloseRePlay"));
}

TEST_F(DeathTest, TheCountdownReachesAHudOfALaterScene) {
    StartMatch();
    Send(DeathMsg(kLocal, 7, 5));
    engine::Object::Destroy(&mHud->GetGameObject());
    Frames(1);
    auto next = engine::GameObject::Create("UIBattle2")->AddComponent<FakeHud>();
    world::BattleHud::Register(next, next.Get());
    // The delayed call looks up the HUD when it falls due, not at the death, and so finds the one
    // registered in between.
    Frames(60);
    EXPECT_EQ(next->Count("OpenRePlay"), 1u);
}

TEST_F(DeathTest, FieldOfViewKeepsTheShortSideAtTheTemplatesAngle) {
    // Set before the match starts, because the second angle is worked out from this aspect: 2 *
    // atan(tan(30°) / 0.5624) is about 91.5°.
    engine::Screen::SetSize(640, 1138);  // portrait, aspect 0.5624
    auto local = StartMatch();
    EXPECT_FLOAT_EQ(local->mVFieldOfView, 60.0f);
    EXPECT_NEAR(local->mHFieldOfView, 91.5f, 0.1f);
    struct Case {
        int w, h;
        float expect;
    };
    // A square screen takes the wide angle like a portrait one. The 640x1136 case expects the
    // stored angle exactly, although its slightly different aspect would give about 91.4°.
    for (Case c : {Case{640, 640, local->mHFieldOfView}, Case{1136, 640, local->mVFieldOfView},
                   Case{640, 1136, local->mHFieldOfView}}) {
        engine::Screen::SetSize(c.w, c.h);
        Frames(1);
        EXPECT_FLOAT_EQ(local->mCamera->FieldOfView(), c.expect) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(mDeathCam->FieldOfView(), c.expect) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace battletest

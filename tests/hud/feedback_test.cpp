// The HUD's own feedback: the health bars, the edge that lights toward a
// shot, the arrows at the edge for tanks that aim from off the screen, and
// name tags that keep clear of the HUD.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/tank_actor.h"
#include "engine/math/rotation.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_root.h"
#include "hud/hud_trace.h"
#include "hud/ui_battle.h"
#include "hud/ui_hit_indicator.h"
#include "hud/ui_hp_bar.h"
#include "hud/ui_name.h"
#include "hud/ui_threat_markers.h"
#include "hud_fixture.h"
#include "world/i_battle_hud.h"
#include "world/tank_actor_manager.h"

namespace hudtest {
namespace {

using engine::GameObject;
using engine::Ref;

class FeedbackTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        world::TankActorManager::Reset();
        world::BattleHud::Reset();
        engine::Screen::SetSize(1136, 640);
        mRootObject = Obj("UIRoot");
        mRoot = mRootObject->AddComponent<engine::UIRoot>();
        mRoot->SetScalingStyle(engine::UIRoot::Scaling::Constrained);
        mRoot->SetManualHeight(640);
        Ref<GameObject> cam = Obj("Camera", mRootObject);
        mOverlay = cam->AddComponent<engine::Camera>();
        cam->AddComponent<engine::UICamera>();
        mRoot->ApplyToCameras();
    }
    void TearDown() override {
        HudTest::TearDown();
        world::TankActorManager::Reset();
        world::BattleHud::Reset();
    }

    // A tank of the battle at `at`; the local one with a camera straight
    // above it, as in play.
    static Ref<battle::TankActor> Tank(int handle, glm::vec3 at, bool local) {
        Ref<GameObject> go = GameObject::Create("Tank" + std::to_string(handle));
        Ref<battle::TankActor> tank = go->AddComponent<battle::TankActor>();
        tank->mLocalPlayer = local;
        tank->mEntityHandle = handle;
        tank->mGunTransform = Ref<engine::Transform>(&GameObject::Create("Gun", Ref<engine::Transform>(&go->GetTransform()))->GetTransform());
        if (local) {
            Ref<GameObject> cam = GameObject::Create("Camera", Ref<engine::Transform>(&go->GetTransform()));
            cam->GetTransform().SetLocalPosition({0, 24, 0});
            cam->GetTransform().SetLocalEulerAngles({90, 0, 0});
            tank->mCamera = cam->AddComponent<engine::Camera>();
        }
        go->GetTransform().SetPosition(at);
        world::TankActorManager::AddPlayer(tank);
        return tank;
    }

    Ref<GameObject> mRootObject;
    Ref<engine::UIRoot> mRoot;
    Ref<engine::Camera> mOverlay;
};

TEST_F(FeedbackTest, AHealthBarFillsFromItsLeftEndInTheColourOfItsShare) {
    Ref<GameObject> go = Obj("Bar", mRootObject);
    Ref<hud::UIHpBar> bar = go->AddComponent<hud::UIHpBar>();
    bar->mBack = go->AddComponent<engine::UISprite>();
    bar->mBack->SetDimensions(100, 10);
    bar->mFill = Sprite("Fill", go);
    struct Case {
        int hp, max, width;
        const char* colour;
    };
    for (const Case& c : {Case{100, 100, 100, "green"}, {66, 100, 66, "green"}, {32, 100, 32, "red"},
                          {50, 100, 50, "yellow"}, {0, 100, 0, "none"}, {150, 100, 100, "green"},
                          {-5, 100, 0, "none"}, {40, 0, 0, "none"}}) {
        SCOPED_TRACE(testing::Message() << c.hp << "/" << c.max);
        bar->SetDisplay(c.hp, c.max);
        EXPECT_EQ(Shown(bar->mFill), c.width > 0);
        if (c.width == 0) continue;
        EXPECT_EQ(bar->mFill->Width(), c.width);
        // The fill's left end is the back's.
        EXPECT_FLOAT_EQ(bar->mFill->GetTransform().LocalPosition().x - c.width / 2.0f, -50.0f);
        const engine::Color want = std::string(c.colour) == "green"    ? hud::UIHpBar::ColorFor(100, 100)
                                   : std::string(c.colour) == "yellow" ? hud::UIHpBar::ColorFor(50, 100)
                                                                       : hud::UIHpBar::ColorFor(0, 100);
        EXPECT_EQ(bar->mFill->GetColor(), want);
    }
    EXPECT_NE(hud::UIHpBar::ColorFor(100, 100), hud::UIHpBar::ColorFor(50, 100));
    EXPECT_NE(hud::UIHpBar::ColorFor(50, 100), hud::UIHpBar::ColorFor(30, 100));
}

TEST_F(FeedbackTest, TheEdgeTowardTheShotLightsAndFades) {
    using E = hud::UIHitIndicator;
    struct Case {
        glm::vec2 dir;
        std::array<bool, E::kEdges> lit;  // left, right, top, bottom
    };
    for (const Case& c : {Case{{-1, 0}, {true, false, false, false}}, {{1, 0.1f}, {false, true, false, false}},
                          {{0, 1}, {false, false, true, false}}, {{0.2f, -1}, {false, false, false, true}},
                          {{1, 1}, {false, true, true, false}}, {{-1, -0.8f}, {true, false, false, true}},
                          {{0, 0}, {true, true, true, true}}}) {
        EXPECT_EQ(E::EdgesFor(c.dir), c.lit) << c.dir.x << ", " << c.dir.y;
    }

    Ref<GameObject> go = Obj("Hit", mRootObject);
    Ref<E> hit = go->AddComponent<E>();
    hit->mRoot = mRoot;
    for (int e = 0; e < E::kEdges; ++e) {
        hit->mEdges[static_cast<std::size_t>(e)] = Sprite(E::kEdgeNames[e], go);
        hit->mEdges[static_cast<std::size_t>(e)]->GetGameObject().SetActive(false);
    }
    hit->Show({-1.0f, 0.0f});
    EXPECT_TRUE(hit->Shown(E::kLeft));
    EXPECT_FALSE(hit->Shown(E::kRight));
    // Laid along the screen's left edge, full height.
    EXPECT_FLOAT_EQ(hit->mEdges[E::kLeft]->GetTransform().LocalPosition().x, -568.0f + E::kThickness / 2.0f);
    EXPECT_EQ(hit->mEdges[E::kLeft]->Height(), 640);
    const float first = hit->mEdges[E::kLeft]->Alpha();
    Frames(20);
    EXPECT_LT(hit->mEdges[E::kLeft]->Alpha(), first);
    Frames(40);
    EXPECT_FALSE(hit->Shown(E::kLeft));
}

// A tank aiming at the player from past the screen's edge gets an arrow on
// that edge; one in sight, one aiming elsewhere or one too far gets none.
TEST_F(FeedbackTest, TanksAimingFromOffTheScreenAreMarkedAtItsEdge) {
    Ref<battle::TankActor> me = Tank(1, {0, 0, 0}, true);
    Frames(1);
    const float west = engine::kPi;  // a gun heading along -X
    Ref<battle::TankActor> east = Tank(2, {25, 0, 0}, false);   // off screen right, aiming at me
    Ref<battle::TankActor> near = Tank(3, {5, 0, 0}, false);    // in sight, aiming at me
    Ref<battle::TankActor> away = Tank(4, {0, 0, 22}, false);   // off screen, aiming away
    Ref<battle::TankActor> far = Tank(5, {-40, 0, 0}, false);   // aiming at me from too far
    east->SetGunRotaion(west);
    near->SetGunRotaion(west);
    away->SetGunRotaion(-engine::kPi / 2.0f);  // along +Z, away from me
    far->SetGunRotaion(0.0f);
    EXPECT_TRUE(hud::UIThreatMarkers::AimsAt({25, 0, 0}, west, {0, 0, 0}));
    EXPECT_FALSE(hud::UIThreatMarkers::AimsAt({25, 0, 0}, west + 0.5f, {0, 0, 0}));
    EXPECT_FALSE(hud::UIThreatMarkers::AimsAt({-40, 0, 0}, 0.0f, {0, 0, 0}));

    Ref<GameObject> go = Obj("Threats", mRootObject);
    Ref<hud::UIThreatMarkers> threats = go->AddComponent<hud::UIThreatMarkers>();
    threats->mRoot = mRoot;
    for (int i = 0; i < 3; ++i) {
        threats->mArrows.push_back(Sprite("Arrow" + std::to_string(i), go));
        threats->mArrows.back()->GetGameObject().SetActive(false);
    }
    Frames(1);
    ASSERT_EQ(threats->Marks().size(), 1u);
    EXPECT_EQ(threats->Marks()[0].handle, 2);
    // On the right edge, inset, at the height of the middle.
    EXPECT_NEAR(threats->Marks()[0].pos.x, 568.0f - hud::UIThreatMarkers::kEdgeMargin, 0.5f);
    EXPECT_NEAR(threats->Marks()[0].pos.y, 0.0f, 0.5f);
    EXPECT_TRUE(Shown(threats->mArrows[0]));
    EXPECT_FALSE(Shown(threats->mArrows[1]));

    // Destroyed, it is no threat.
    east->GetGameObject().SetActive(false);
    Frames(1);
    EXPECT_TRUE(threats->Marks().empty());
    EXPECT_FALSE(Shown(threats->mArrows[0]));
    (void)me;
}

// A name tag over a piece of the HUD hides: the board's corner, say. Only
// the part the name takes counts, not the whole width of its label.
TEST_F(FeedbackTest, ANameTagThatWouldCoverTheHudHides) {
    Ref<GameObject> hudGo = Obj("UIBattle", mRootObject);
    Ref<hud::UIBattle> hud = hudGo->AddComponent<hud::UIBattle>();
    Ref<engine::UISprite> board = Sprite("Board", mRootObject);
    board->SetDimensions(200, 100);
    board->GetTransform().SetLocalPosition({-400, 200, 0});
    hud->mHudAreas.push_back(board);

    Ref<GameObject> tag = Obj("Tag", mRootObject);
    Ref<hud::UIName> name = tag->AddComponent<hud::UIName>();
    name->mName = Label("Name", tag);
    name->mName->SetDimensions(160, 26);
    name->mName->SetFontSize(18);
    name->mName->SetText("Bot 1");
    auto at = [&](float x, float y) { tag->GetTransform().SetLocalPosition({x, y, 0}); };
    at(-400, 200);
    EXPECT_TRUE(hud->CoversHud(*tag));
    at(0, 0);
    EXPECT_FALSE(hud->CoversHud(*tag));
    // Its label's box would reach the board; the short name does not.
    at(-300 + 70, 200);
    EXPECT_FALSE(hud->CoversHud(*tag));
    name->mName->SetText("A much longer name");
    EXPECT_TRUE(hud->CoversHud(*tag));
    board->GetGameObject().SetActive(false);  // a hidden piece hides nothing
    EXPECT_FALSE(hud->CoversHud(*tag));

    // A ring counts as the disc inside its box: its box's corner is clear.
    Ref<engine::UISprite> ring = Sprite("Ring", mRootObject);
    ring->SetDimensions(140, 140);
    ring->GetTransform().SetLocalPosition({300, -200, 0});
    hud->mHudDiscs.push_back(ring);
    name->mName->SetText("Bot 5");
    at(300 - 70 - 20, -200 + 70 + 8);  // by the box's upper left corner
    EXPECT_FALSE(hud->CoversHud(*tag));
    at(300 - 40, -200 + 30);
    EXPECT_TRUE(hud->CoversHud(*tag));
}

}  // namespace
}  // namespace hudtest

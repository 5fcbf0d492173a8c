// Fitting the 1136 x 640 design to the screen: the root's height, the
// virtual screen and a fitted sprite across aspect ratios, the portrait
// swap, recomputation on screen-size changes, the conversions and the two
// box placements, and which instance VkUITools.Instance names.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "framework/vk_ui_root_scale.h"
#include "framework/vk_ui_sprite_scale.h"
#include "framework/vk_ui_tools.h"
#include "tests/framework/framework_fixture.h"

namespace frameworktest {

using namespace framework;

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Screen;

class ScreenAdaptationTest : public frameworktest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        Screen::Reset();
    }
    void TearDown() override {
        Screen::Reset();
        FrameworkTest::TearDown();
    }

    // A UI root with its camera and the three components, as the scenes
    // place them; the sprite sits below the root.
    struct Ui {
        Ref<engine::UIRoot> root;
        Ref<engine::Camera> camera;
        Ref<VkUIRootScale> rootScale;
        Ref<VkUITools> tools;
        Ref<VkUISpriteScale> spriteScale;
        Ref<engine::UISprite> sprite;
    };
    Ui MakeUi(bool useRealScreen = false, bool withCamera = true) {
        Ui ui;
        Ref<GameObject> go = GameObject::Create("UIRoot");
        ui.root = go->AddComponent<engine::UIRoot>();
        Ref<GameObject> cam = GameObject::Create("Camera", Ref<engine::Transform>(&go->GetTransform()));
        ui.camera = cam->AddComponent<engine::Camera>();
        ui.rootScale = go->AddComponent<VkUIRootScale>();
        ui.rootScale->useRealScreen = useRealScreen;
        if (withCamera) ui.rootScale->mOverlayCamera = ui.camera;
        ui.tools = go->AddComponent<VkUITools>();
        Ref<GameObject> bg = GameObject::Create("Background", Ref<engine::Transform>(&go->GetTransform()));
        ui.sprite = bg->AddComponent<engine::UISprite>();
        ui.spriteScale = bg->AddComponent<VkUISpriteScale>();
        Frames(1);
        return ui;
    }
};

TEST_F(ScreenAdaptationTest, EveryLandscapeScreenShowsTheWholeDesign) {
    struct Case {
        int w, h;
        bool useRealScreen;
        int rootHeight, realWidth, realHeight;
    };
    const Case cases[] = {
        {1920, 1080, false, 640, 1138, 640},  // 1.7778 just wider than 1.7750
        {1136, 640, false, 640, 1136, 640},
        {1024, 768, false, 852, 1136, 852},  // 1136 / 1.3333334f; a double division gives 851
        {1280, 800, false, 710, 1136, 710},
        {2340, 1080, false, 640, 1387, 640},
        {2560, 1080, false, 640, 1517, 640},  // 21:9
        {1920, 1080, true, 639, 1138, 640},   // 1136 / 1.7777778f rounds to 639.0 in float
        {1024, 768, true, 768, 1136, 852},
        // Exact halves, which go to the even neighbour: 1142.5 and 816.5.
        {1828, 1024, false, 640, 1142, 640},
        {672, 483, true, 483, 1136, 816},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.useRealScreen ? " real" : ""));
        Screen::SetSize(c.w, c.h);
        Ui ui = MakeUi(c.useRealScreen);
        EXPECT_EQ(ui.root->ScalingStyle(), engine::UIRoot::Scaling::Constrained);
        EXPECT_EQ(ui.root->ManualHeight(), c.rootHeight);
        EXPECT_EQ(ui.tools->m_realWidth, c.realWidth);
        EXPECT_EQ(ui.tools->m_realHeight, c.realHeight);
        EXPECT_EQ(ui.sprite->Width(), c.realWidth);
        EXPECT_EQ(ui.sprite->Height(), c.realHeight);
        // The camera shows the root's height, so nothing of the design is cut.
        if (!c.useRealScreen) {
            EXPECT_GE(ui.root->VirtualSize().x, 1135.9f);
            EXPECT_GE(ui.root->VirtualSize().y, 639.9f);
        }
        engine::Engine::Reset();
    }
}

TEST_F(ScreenAdaptationTest, APortraitCameraSwapsTheDesignSizeFirst) {
    Screen::SetSize(720, 1280);
    Ui ui = MakeUi();
    EXPECT_EQ(ui.rootScale->aspectWidth, 640);
    EXPECT_EQ(ui.rootScale->aspectHeight, 1136);
    // 640 / 1136 is a little wider than 720 / 1280: floor(640 / 0.5625).
    EXPECT_EQ(ui.root->ManualHeight(), 1137);
    // VkUITools keeps its landscape design.
    EXPECT_EQ(ui.tools->m_realWidth, 1136);
    EXPECT_EQ(ui.tools->m_realHeight, 2020);

    // Back to landscape: the design is landscape again.
    Screen::SetSize(1024, 768);
    EXPECT_EQ(ui.rootScale->aspectWidth, 1136);
    EXPECT_EQ(ui.rootScale->aspectHeight, 640);
    EXPECT_EQ(ui.root->ManualHeight(), 852);
}

TEST_F(ScreenAdaptationTest, WithoutACameraTheDesignStaysLandscape) {
    Screen::SetSize(720, 1280);
    Ui ui = MakeUi(false, false);
    EXPECT_EQ(ui.rootScale->aspectWidth, 1136);
    EXPECT_EQ(ui.root->ManualHeight(), 2019);  // floor(1136 / 0.5625)
}

TEST_F(ScreenAdaptationTest, AScreenSizeChangeRecomputesAtOnce) {
    Ui ui = MakeUi();
    ASSERT_EQ(ui.root->ManualHeight(), 640);
    // No frame in between: the notification alone brings every value along.
    Screen::SetSize(1024, 768);
    EXPECT_EQ(ui.root->ManualHeight(), 852);
    EXPECT_FLOAT_EQ(ui.camera->OrthographicSize(), 426.0f);
    EXPECT_EQ(ui.tools->m_realHeight, 852);
    EXPECT_EQ(ui.sprite->Height(), 852);
}

TEST_F(ScreenAdaptationTest, RunOnlyOnceStopsTheFrameUpdateButNotTheNotification) {
    Ref<GameObject> go = GameObject::Create("UIRoot");
    Ref<engine::UIRoot> root = go->AddComponent<engine::UIRoot>();
    Ref<VkUIRootScale> scale = go->AddComponent<VkUIRootScale>();
    scale->runOnlyOnce = true;
    Frames(1);
    EXPECT_FALSE(scale->Enabled());
    EXPECT_EQ(root->ManualHeight(), 640);
    root->SetManualHeight(100);
    Frames(1);
    EXPECT_EQ(root->ManualHeight(), 100);
    Screen::SetSize(1280, 800);
    EXPECT_EQ(root->ManualHeight(), 710);
}

TEST_F(ScreenAdaptationTest, TheSpriteFollowsOnlyTheSidesItIsToldTo) {
    Screen::SetSize(1024, 768);
    Ui ui = MakeUi();
    ui.sprite->SetDimensions(10, 10);
    ui.spriteScale->modifyHeight = false;
    Frames(1);
    EXPECT_EQ(ui.sprite->Width(), 1136);
    EXPECT_EQ(ui.sprite->Height(), 10);

    ui.spriteScale->modifyWidth = false;
    ui.spriteScale->modifyHeight = true;
    ui.sprite->SetDimensions(10, 10);
    Frames(1);
    EXPECT_EQ(ui.sprite->Width(), 10);
    EXPECT_EQ(ui.sprite->Height(), 852);

    // A root scale's portrait design gives the ratio; the size still comes
    // from the sprite component's own 1136 x 640: 1024 x 768 is now wider
    // than the design, so the height stays 640 and the width is 853.
    ui.spriteScale->modifyWidth = true;
    ui.spriteScale->m_rootScaleScript = ui.rootScale;
    ui.rootScale->aspectWidth = 640;
    ui.rootScale->aspectHeight = 1136;
    ui.spriteScale->ReadScreen();
    ui.spriteScale->ComputeSize();
    EXPECT_EQ(ui.sprite->Width(), 853);
    EXPECT_EQ(ui.sprite->Height(), 640);
}

TEST_F(ScreenAdaptationTest, ASpriteScaleWithoutASpriteLogsEachFrameAndChangesNothing) {
    engine::Log::Capture capture(engine::LogLevel::Info);
    Ref<GameObject> go = GameObject::Create("NoSprite");
    go->AddComponent<VkUISpriteScale>();
    Frames(3);
    EXPECT_EQ(capture.Count(VkUISpriteScale::kNoSpriteError), 3u);
}

TEST_F(ScreenAdaptationTest, PositionsConvertBothWays) {
    Screen::SetSize(1024, 768);
    Ui ui = MakeUi();
    const glm::vec3 screen{300.5f, 700.25f, 9.0f};
    const glm::vec3 units = ui.tools->GetScreenPosition(screen);
    EXPECT_NEAR(units.x, 300.5f * 1136.0f / 1024.0f, 1e-3f);
    EXPECT_NEAR(units.y, 700.25f * 852.0f / 768.0f, 1e-3f);
    EXPECT_EQ(units.z, 0.0f);
    const glm::vec3 back = ui.tools->SetScreenPosition(units);
    EXPECT_NEAR(back.x, screen.x, 1e-3f);
    EXPECT_NEAR(back.y, screen.y, 1e-3f);
    EXPECT_EQ(back.z, 0.0f);
}

// On 1024 x 768 the UI camera shows 1136 x 852 UI units centred on the
// origin, so a virtual point (x, y) is the world point (x - 568, y - 426).
TEST_F(ScreenAdaptationTest, BoxesNextToAPointStayOnTheScreen) {
    Screen::SetSize(1024, 768);
    Ui ui = MakeUi();
    const engine::Camera& cam = *ui.camera;
    auto world = [](float x, float y) { return glm::vec3{x - 568.0f, y - 426.0f, 0.0f}; };
    auto near = [](const glm::vec3& got, const glm::vec3& want) {
        EXPECT_NEAR(got.x, want.x, 0.01f);
        EXPECT_NEAR(got.y, want.y, 0.01f);
        EXPECT_EQ(got.z, 0.0f);
    };
    const VkUITools& t = *ui.tools;

    // Hanging below: kept off the left and right edges and off the bottom.
    near(t.GetDealScreenPositon(world(30, 400), 200, 100, cam), world(100, 400));
    near(t.GetDealScreenPositon(world(1100, 400), 200, 100, cam), world(1036, 400));
    near(t.GetDealScreenPositon(world(500, 60), 200, 100, cam), world(500, 100));
    near(t.GetDealScreenPositon(world(500, 400), 200, 100, cam), world(500, 400));

    // Above with a 40-unit gap where there is room.
    near(t.GetTouchScreenPositon(world(500, 400), 201, 100, cam), world(500, 540));
    near(t.GetTouchScreenPositon(world(20, 400), 201, 100, cam), world(100, 540));
    // 10 units below the top: the top is clamped to the screen, the point
    // lies inside the box's span, so the box hangs 40 below the point.
    near(t.GetTouchScreenPositon(world(500, 842), 200, 100, cam), world(500, 802));
    // Exactly at the top the strict test fails and the box stays at the top.
    near(t.GetTouchScreenPositon(world(500, 852), 200, 100, cam), world(500, 852));

    // Every clamp at its edge, half a unit inside and beyond (a box of 200
    // by 100 on a screen of 1136 by 852), so that none can move unseen.
    struct Case {
        float x, y;      // the point
        float wx, wy;    // where the box goes
    };
    const Case deal[] = {
        {100.5f, 400, 100.5f, 400}, {99.5f, 400, 100, 400},      // left
        {1035.5f, 400, 1035.5f, 400}, {1036.5f, 400, 1036, 400}, // right
        {500, 100.5f, 500, 100.5f}, {500, 99.5f, 500, 100},      // bottom
        {500, 851.5f, 500, 851.5f}, {500, 852.5f, 500, 852}, {500, 900, 500, 852},  // top
    };
    for (const Case& c : deal) {
        SCOPED_TRACE(testing::Message() << "deal " << c.x << ", " << c.y);
        near(t.GetDealScreenPositon(world(c.x, c.y), 200, 100, cam), world(c.wx, c.wy));
    }
    const Case touch[] = {
        {100.5f, 400, 100.5f, 540}, {99.5f, 400, 100, 540},      // left
        {1035.5f, 400, 1035.5f, 540}, {1036.5f, 400, 1036, 540}, // right
        {500, -39.5f, 500, 100.5f}, {500, -40.5f, 500, 100}, {500, -90, 500, 100},  // the bottom of the top
        {500, 711.5f, 500, 851.5f}, {500, 712.5f, 500, 852},    // the top
        {500, 751.5f, 500, 852}, {500, 752.5f, 500, 712.5f},    // then over the point: below it
    };
    for (const Case& c : touch) {
        SCOPED_TRACE(testing::Message() << "touch " << c.x << ", " << c.y);
        near(t.GetTouchScreenPositon(world(c.x, c.y), 200, 100, cam), world(c.wx, c.wy));
    }
}

TEST_F(ScreenAdaptationTest, InstanceIsTheNewestAndTestsAbsentOnceDestroyed) {
    Ref<GameObject> first = GameObject::Create("First");
    Ref<VkUITools> a = first->AddComponent<VkUITools>();
    EXPECT_EQ(VkUITools::Instance, a);
    Ref<GameObject> second = GameObject::Create("Second");
    Ref<VkUITools> b = second->AddComponent<VkUITools>();
    EXPECT_EQ(VkUITools::Instance, b);
    engine::Object::Destroy(second.Get());
    EXPECT_FALSE(VkUITools::Instance);
    EXPECT_TRUE(a);
}

}  // namespace
}  // namespace frameworktest

/*
 * Checks the conversions between world, viewport and screen, the camera lookups, the screen's size
 * notice and renderer visibility. Most tests set a screen size, make a camera at a known pose and
 * compare converted points with values worked out by hand. Screen size and the list of cameras are
 * global state, so the fixture resets engine and screen around each test. Screen x grows to the
 * right and y upwards, and z is the distance in front of the camera.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec4.hpp>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"

namespace enginetest {

using namespace engine;

namespace {

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Screen::Reset();
    }
    void TearDown() override {
        Engine::Reset();
        Screen::Reset();
    }

    // Angles are in degrees. The camera takes its pose from the object's transform, so a test can
    // turn it later through that transform.
    static Ref<Camera> MakeCamera(const glm::vec3& pos, const glm::vec3& euler) {
        Ref<GameObject> go = GameObject::Create("Camera");
        go->GetTransform().SetPosition(pos);
        go->GetTransform().SetEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
};

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(RenderTest, WorldScreenRoundTripForBothProjections) {
    Screen::SetSize(1280, 720);
    Ref<Camera> cam = MakeCamera({3, 10, -7}, {35, 20, 5});
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        cam->SetOrthographic(ortho);
        cam->SetOrthographicSize(8);
        // The points include a corner, the middle, an edge close to the camera and one outside the
        // screen, since conversions are not clamped to the visible area.
        for (const glm::vec3& screen : {glm::vec3(0, 0, 5), glm::vec3(640, 360, 12), glm::vec3(1280, 100, 0.5f),
                                        glm::vec3(-50, 900, 30)}) {
            // Going to the world and back has to give the same point, depth included. With the
            // camera tilted on all three axes, a swapped axis or a wrong sign would show.
            const glm::vec3 world = cam->ScreenToWorldPoint(screen);
            ExpectNear(cam->WorldToScreenPoint(world), screen, 2e-3f);
            // z is the distance along the camera's forward axis.
            EXPECT_NEAR(glm::dot(world - cam->GetTransform().Position(), cam->GetTransform().Forward()), screen.z,
                        1e-3f);
        }
    }
}

TEST_F(RenderTest, PerspectiveFramingFollowsFieldOfViewAndAspect) {
    Screen::SetSize(1000, 500);
    Ref<Camera> cam = MakeCamera({0, 0, 0}, {0, 0, 0});
    // Half the angle is 45 degrees, whose tangent is 1, so the view reaches 10 up and down at
    // distance 10. With an aspect of 2 it reaches 20 to the sides, which puts (20, 10, 10) in the
    // corner.
    cam->SetFieldOfView(90);  // at distance 10 the view is 20 tall
    EXPECT_FLOAT_EQ(cam->Aspect(), 2.0f);
    ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {500, 250, 10}, 1e-3f);
    ExpectNear(cam->WorldToScreenPoint({20, 10, 10}), {1000, 500, 10}, 1e-2f);  // top right corner
    ExpectNear(cam->WorldToViewportPoint({-20, -10, 10}), {0, 0, 10}, 1e-5f);

    cam->SetAspect(1.0f);  // a set aspect wins over the screen's
    ExpectNear(cam->WorldToViewportPoint({10, 10, 10}), {1, 1, 10}, 1e-5f);
    // The new screen size has no effect while an aspect is set. After the reset it follows the
    // screen again: 400 / 800 = 0.5.
    Screen::SetSize(400, 800);
    EXPECT_FLOAT_EQ(cam->Aspect(), 1.0f);
    cam->ResetAspect();
    EXPECT_FLOAT_EQ(cam->Aspect(), 0.5f);

    // The matrices the frontend draws with agree with the conversions.
    const glm::vec4 clip = cam->ProjectionMatrix() * cam->WorldToCameraMatrix() * glm::vec4(2, -3, 10, 1);
    const glm::vec3 v = cam->WorldToViewportPoint({2, -3, 10});
    // Dividing by w gives -1 to 1, and the viewport runs from 0 to 1. At aspect 0.5 the view is 5
    // to each side and 10 up and down, so x is 2 / 5 = 0.4, which maps to 0.7, and y is -0.3,
    // which maps to 0.35.
    EXPECT_NEAR(clip.x / clip.w * 0.5f + 0.5f, v.x, 1e-5f);
    EXPECT_NEAR(clip.y / clip.w * 0.5f + 0.5f, v.y, 1e-5f);
}

// A heading a about +Y turns local +X to (cos a, 0, -sin a); the camera's
// view turns with it, so what lies along the turned forward is centred.
TEST_F(RenderTest, HeadingConventionHoldsForCameras) {
    Screen::SetSize(800, 600);
    for (float a : {0.0f, 30.0f, 90.0f, -135.0f}) {
        SCOPED_TRACE(a);
        Ref<Camera> cam = MakeCamera({1, 2, 3}, {0, a, 0});
        const float r = glm::radians(a);
        const Transform& t = cam->GetTransform();
        // At 90 degrees right is (0, 0, -1) and forward is (1, 0, 0).
        ExpectNear(t.Right(), {std::cos(r), 0, -std::sin(r)}, 1e-5f);
        ExpectNear(t.Forward(), {std::sin(r), 0, std::cos(r)}, 1e-5f);
        ExpectNear(cam->WorldToScreenPoint(t.Position() + 5.0f * t.Forward()), {400, 300, 5}, 1e-3f);
        // Local +X is the right of the screen, +Y its top.
        EXPECT_GT(cam->WorldToScreenPoint(t.Position() + 5.0f * t.Forward() + t.Right()).x, 400.0f);
        // The camera has a heading but no pitch or roll, so world up is also its own up.
        EXPECT_GT(cam->WorldToScreenPoint(t.Position() + 5.0f * t.Forward() + glm::vec3(0, 1, 0)).y, 300.0f);
        Object::Destroy(&cam->GetGameObject());
    }
}

TEST_F(RenderTest, ScreenNotifiesOnlyRealChanges) {
    std::vector<std::pair<int, int>> seen;
    int owner = 0;
    // The address of owner serves as a key to remove the handler again; its value is not used.
    Screen::SizeChanged().Add(&owner, [&](int w, int h) { seen.emplace_back(w, h); });
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);  // unchanged
    Screen::SetSize(1920, 1080);
    Screen::SetSize(1920, 1080);
    Screen::SetSize(0, -5);  // clamped to 1 x 1
    Screen::SizeChanged().Remove(&owner);
    // The size still changes after the removal, but the handler no longer hears of it, so seen
    // keeps two entries.
    Screen::SetSize(640, 480);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1920, 1080}, {1, 1}}));
    EXPECT_EQ(Screen::Width(), 640);
}

TEST_F(RenderTest, CameraLookupsSkipDisabledAndSortByDepth) {
    Ref<Camera> a = MakeCamera({}, {});
    Ref<Camera> b = MakeCamera({}, {});
    Ref<Camera> c = MakeCamera({}, {});
    a->SetDepth(5);
    b->SetDepth(-1);
    c->SetEnabled(false);
    EXPECT_EQ(Camera::AllCameras(), (std::vector<Ref<Camera>>{b, a}));
    EXPECT_FALSE(Camera::Main());
    // The main mark can be set on a disabled camera, but the lookup passes over it until one that
    // is marked and enabled turns up.
    c->SetMainCamera(true);
    EXPECT_FALSE(Camera::Main());  // disabled
    a->SetMainCamera(true);
    EXPECT_EQ(Camera::Main(), a);
    // Deactivating the object hides its camera just as disabling the component does.
    a->GetGameObject().SetActive(false);
    EXPECT_FALSE(Camera::Main());
}

TEST_F(RenderTest, RendererWorldBoundsAndVisibility) {
    Ref<GameObject> go = GameObject::Create("Tank");
    go->GetTransform().SetPosition({10, 0, 5});
    go->GetTransform().SetEulerAngles({0, 90, 0});
    go->GetTransform().SetLocalScale({2, 1, 1});
    Ref<Renderer> r = go->AddComponent<Renderer>();
    r->SetLocalBox({1, 0.5f, 0}, {2, 1, 4});
    // Local x (scaled to 4 wide, centre at +2) now runs along world -z.
    const Bounds b = r->WorldBounds();
    // The scale doubles the local x, giving centre (2, 0.5, 0) and size (4, 1, 4). The 90 degree
    // turn sends +x to -z, so the centre lands at z = 5 - 2 = 3. Width and depth are both 4, so
    // swapping them leaves the size as it is.
    ExpectNear(b.Center(), {10, 0.5f, 3}, 1e-4f);
    ExpectNear(b.Size(), {4, 1, 4}, 1e-4f);

    EXPECT_FALSE(r->IsVisible());  // no camera
    Ref<Camera> cam = MakeCamera({10, 0, -20}, {0, 0, 0});
    EXPECT_TRUE(r->IsVisible());
    cam->GetTransform().SetEulerAngles({0, 180, 0});  // looking away
    EXPECT_FALSE(r->IsVisible());
    // Faces the box again, so that the disabled renderer is the sole reason for the next result.
    cam->GetTransform().SetEulerAngles({0, 0, 0});
    r->SetEnabled(false);
    EXPECT_FALSE(r->IsVisible());
}

}  // namespace
}  // namespace enginetest

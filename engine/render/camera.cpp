/*
 * Converts points between world, camera, viewport and screen space, and builds the matrices for
 * drawing. World points go through the inverse of the object's pose into camera space, then
 * through the lens to 0..1 viewport coordinates, then are scaled by the pixel size; the way back
 * runs the same steps in reverse. Depth passes through each step unchanged, so a projected point
 * can be turned back into a world point.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"

namespace engine {

namespace {

// A point on the camera's plane would divide by zero; it projects as if it
// lay a hair in front.
constexpr float kMinDepth = 1e-6f;

// Keeps the sign, so a point just behind the camera still projects as behind; exact zero counts as
// in front.
float SafeDepth(float z) {
    if (std::fabs(z) >= kMinDepth) return z;
    return z < 0.0f ? -kMinDepth : kMinDepth;
}

}  // namespace

Camera::~Camera() = default;

void Camera::SetFieldOfView(float degrees) { mFieldOfView = std::clamp(degrees, 1e-3f, 179.999f); }

float Camera::Aspect() const { return mAspect > 0.0f ? mAspect : Screen::Aspect(); }

// Zero, negative, infinite and NaN values are ignored, leaving the earlier setting, because a
// stored 0 means "follow the screen".
void Camera::SetAspect(float aspect) {
    if (aspect > 0.0f && std::isfinite(aspect)) mAspect = aspect;
}

int Camera::PixelWidth() const { return Screen::Width(); }
int Camera::PixelHeight() const { return Screen::Height(); }

glm::vec3 Camera::CameraToViewport(const glm::vec3& local) const {
    float halfW;
    float halfH;
    if (mOrthographic) {
        halfH = mOrthographicSize;
        halfW = halfH * Aspect();
        return {0.5f + 0.5f * local.x / halfW, 0.5f + 0.5f * local.y / halfH, local.z};
    }
    const float z = SafeDepth(local.z);
    // Half the view's height at this depth: with 60 degrees and z = 10 it is about 5.77, so
    // local.y = 5.77 gives 1.0. Behind the camera it is negative, which mirrors x and y, so
    // callers must check z.
    halfH = std::tan(glm::radians(mFieldOfView) * 0.5f) * z;
    halfW = halfH * Aspect();
    return {0.5f + 0.5f * local.x / halfW, 0.5f + 0.5f * local.y / halfH, local.z};
}

glm::vec3 Camera::ViewportToCamera(const glm::vec3& v) const {
    // At v.z = 0 a perspective view has no size, so every viewport point lands on the camera's
    // position.
    float halfH = mOrthographic ? mOrthographicSize : std::tan(glm::radians(mFieldOfView) * 0.5f) * v.z;
    const float halfW = halfH * Aspect();
    return {(v.x - 0.5f) * 2.0f * halfW, (v.y - 0.5f) * 2.0f * halfH, v.z};
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const Transform& t = GetTransform();
    const glm::vec3 local = glm::inverse(t.Rotation()) * (world - t.Position());
    return CameraToViewport(local);
}

// Only the pose is copied; lens and screen size are read through the reference on each call. The
// camera must outlive this object, and moving it calls for a new one.
Camera::ScreenProjection::ScreenProjection(const Camera& camera)
    : mCamera(camera), mPosition(camera.GetTransform().Position()),
      mInverseRotation(glm::inverse(camera.GetTransform().Rotation())) {}

glm::vec3 Camera::ScreenProjection::WorldToScreenPoint(const glm::vec3& world) const {
    return mCamera.ViewportToScreenPoint(mCamera.CameraToViewport(mInverseRotation * (world - mPosition)));
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    const Transform& t = GetTransform();
    return t.Position() + t.Rotation() * ViewportToCamera(viewport);
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& s) const {
    return {s.x / static_cast<float>(PixelWidth()), s.y / static_cast<float>(PixelHeight()), s.z};
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& v) const {
    return {v.x * static_cast<float>(PixelWidth()), v.y * static_cast<float>(PixelHeight()), v.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

glm::mat4 Camera::WorldToCameraMatrix() const {
    const Transform& t = GetTransform();
    // Scale is left out, so a scaled parent cannot distort the view.
    const glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
    return glm::inverse(cameraToWorld);
}

glm::mat4 Camera::ProjectionMatrix() const {
    if (mOrthographic) {
        const float h = mOrthographicSize;
        const float w = h * Aspect();
        return glm::orthoLH_NO(-w, w, -h, h, mNear, mFar);
    }
    return glm::perspectiveLH_NO(glm::radians(mFieldOfView), Aspect(), mNear, mFar);
}

Ref<Camera> Camera::Main() {
    for (const Ref<Camera>& c : FindObjectsOfType<Camera>()) {
        if (c->Enabled() && c->mMainCamera) return c;
    }
    return {};
}

std::vector<Ref<Camera>> Camera::AllCameras() {
    std::vector<Ref<Camera>> out;
    for (const Ref<Camera>& c : FindObjectsOfType<Camera>()) {
        if (c->Enabled()) out.push_back(c);
    }
    // A stable sort keeps cameras of equal depth in the order they were found.
    std::stable_sort(out.begin(), out.end(), [](const Ref<Camera>& a, const Ref<Camera>& b) {
        return a->Depth() < b->Depth();
    });
    return out;
}

}  // namespace engine

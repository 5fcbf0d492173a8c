#pragma once

// A camera: a view of the world from its object's position and rotation.
//
// Conventions. The world is y up and left-handed, as Transform has it: a
// camera looks along its local +Z (Forward), with local +X (Right) to the
// right of the picture and local +Y (Up) at the top. A turn of a degrees
// about +Y maps +X to (cos a, 0, -sin a) and the view direction +Z to
// (sin a, 0, cos a), so a positive heading turns the view to the right.
// The object's scale does not affect the view.
//
// Coordinate spaces:
// - screen: pixels of the whole screen (Screen), origin at the bottom left,
//   y up; the z of a screen point is the distance in front of the camera
//   along its forward axis, in world units.
// - viewport: the screen scaled to 0..1 on both axes, z as for screen.
// Perspective cameras have a vertical field of view in degrees;
// orthographic cameras show 2 x OrthographicSize world units top to bottom.
// Both take their width from the aspect ratio: the screen's, unless one was
// set with SetAspect.

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {

class Camera final : public Behaviour {
public:
    Camera() = default;
    ~Camera() override;

    // Vertical, in degrees; kept within (0, 180).
    float FieldOfView() const { return mFieldOfView; }
    void SetFieldOfView(float degrees);

    bool Orthographic() const { return mOrthographic; }
    void SetOrthographic(bool orthographic) { mOrthographic = orthographic; }
    // Half the height of the view, in world units.
    float OrthographicSize() const { return mOrthographicSize; }
    void SetOrthographicSize(float size) { mOrthographicSize = size; }

    // Width / height: the one set, else the screen's.
    float Aspect() const;
    void SetAspect(float aspect);
    // Back to following the screen.
    void ResetAspect() { mAspect = 0.0f; }

    float NearClipPlane() const { return mNear; }
    void SetNearClipPlane(float distance) { mNear = distance; }
    float FarClipPlane() const { return mFar; }
    void SetFarClipPlane(float distance) { mFar = distance; }

    // Cameras draw in increasing depth; the higher one is on top.
    float Depth() const { return mDepth; }
    void SetDepth(float depth) { mDepth = depth; }

    // Marks the camera Main() looks for (the scene's player view).
    bool IsMainCamera() const { return mMainCamera; }
    void SetMainCamera(bool main) { mMainCamera = main; }

    int PixelWidth() const;
    int PixelHeight() const;

    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
    glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;

    // WorldToScreenPoint for many points of one frame: the camera's pose
    // and lens read once (a pose read walks the parents), the same result
    // for each point, bit for bit.
    class ScreenProjection {
    public:
        explicit ScreenProjection(const Camera& camera);
        glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

    private:
        const Camera& mCamera;
        glm::vec3 mPosition;
        glm::quat mInverseRotation;
    };

    // For drawing: world to camera space (+Z forward) and the left-handed
    // projection to clip space (depth -1..1 between the clip planes).
    glm::mat4 WorldToCameraMatrix() const;
    glm::mat4 ProjectionMatrix() const;

    // The first enabled camera marked main, on an active object; empty when
    // there is none.
    static Ref<Camera> Main();
    // Enabled cameras on active objects of the loaded scenes, in drawing
    // order: increasing depth, creation order among equals.
    static std::vector<Ref<Camera>> AllCameras();

private:
    glm::vec3 CameraToViewport(const glm::vec3& local) const;
    glm::vec3 ViewportToCamera(const glm::vec3& viewport) const;

    float mFieldOfView = 60.0f;
    bool mOrthographic = false;
    float mOrthographicSize = 5.0f;
    float mAspect = 0.0f;  // 0: follow the screen
    float mNear = 0.3f;
    float mFar = 1000.0f;
    float mDepth = 0.0f;
    bool mMainCamera = false;
};

}  // namespace engine

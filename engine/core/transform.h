#pragma once

// Position, rotation and scale of a GameObject, relative to its parent, and
// the hierarchy itself. Every GameObject has exactly one Transform, made
// with it. World values are computed from the chain of parents on demand;
// the world matrix is kept until its own or an ancestor's pose changes.
//
// Rotations and Euler angles follow engine/math: degrees, applied z, then x,
// then y (Ry * Rx * Rz), each read back in [0, 360); a turn of a about +Y
// maps +X to (cos a, 0, -sin a).

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/geometry.h"

namespace engine {

// What SetParent keeps: the world pose (the local values change to match the
// new parent) or the local values (the object moves with its new parent).
enum class ReparentMode { KeepWorld, KeepLocal };

class Transform final : public Component {
public:
    Transform() = default;
    ~Transform() override;

    glm::vec3 LocalPosition() const { return mLocalPosition; }
    void SetLocalPosition(const glm::vec3& p) {
        mLocalPosition = p;
        PoseChanged();
    }
    glm::quat LocalRotation() const { return mLocalRotation; }
    void SetLocalRotation(const glm::quat& q) {
        mLocalRotation = q;
        PoseChanged();
    }
    glm::vec3 LocalScale() const { return mLocalScale; }
    void SetLocalScale(const glm::vec3& s) {
        mLocalScale = s;
        PoseChanged();
    }
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    // World scale, ignoring any skew from rotated non-uniform parents.
    glm::vec3 LossyScale() const;
    // Position, rotation and lossy scale together, for world-space shape
    // queries (collider bounds, closest points).
    Pose WorldPose() const { return Pose{Position(), Rotation(), LossyScale()}; }

    // Local axes in world space: +X right, +Y up, +Z forward.
    glm::vec3 Right() const;
    glm::vec3 Up() const;
    glm::vec3 Forward() const;

    glm::mat4 LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const;

    // Null for a root. The pointer is good for this frame; keep a Ref to
    // hold on to it.
    Transform* Parent() const { return mParent; }
    Transform& Root();
    // An absent parent makes the object a root of its scene. An object
    // moved under a parent joins the parent's scene; parenting under one's
    // own descendant asserts.
    void SetParent(const Ref<Transform>& parent, ReparentMode mode = ReparentMode::KeepWorld);
    size_t ChildCount() const { return mChildren.size(); }
    Transform* GetChild(size_t index) const;
    const std::vector<Transform*>& Children() const { return mChildren; }
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    // True for the ancestor itself too.
    bool IsChildOf(const Transform& ancestor) const;
    // A child by name, or a descendant by a path of names ("joystick/stick");
    // inactive children are found too. Empty when there is none.
    Ref<Transform> Find(std::string_view path) const;

    // Called with a node right after its own local values or its parent
    // changed; the world poses of its descendants changed with it. One
    // listener (the physics index keeps its colliders current with it).
    using PoseListener = void (*)(Transform&);
    static void SetPoseListener(PoseListener listener) { sPoseListener = listener; }

private:
    friend struct detail::Access;

    void PoseChanged() {
        mWorldStamp = 0;
        if (sPoseListener) sPoseListener(*this);
    }
    inline static PoseListener sPoseListener = nullptr;

    // The world matrix, kept while neither this node's local values nor
    // its parent's world matrix have changed: each computed matrix gets a
    // new stamp, so a child tells a changed or another parent from the
    // stamp it was computed with. A frame asks for the same matrices many
    // times over (every point of a widget, every shape drawn).
    const glm::mat4& World() const;
    inline static std::uint64_t sLastStamp = 0;
    mutable std::uint64_t mWorldStamp = 0;  // 0: not computed since a change
    mutable std::uint64_t mParentStamp = 0;
    mutable glm::mat4 mWorld{1.0f};

    glm::vec3 mLocalPosition{0.0f};
    glm::quat mLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 mLocalScale{1.0f};
    Transform* mParent = nullptr;
    std::vector<Transform*> mChildren;
};

}  // namespace engine

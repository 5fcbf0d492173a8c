/*
 * Computes a node's world pose from its own local values and its chain of parents, and edits the
 * parent and child links. World setters convert into the parent's space, store local values and
 * call PoseChanged, which drops this node's matrix only. Descendants notice on their next World()
 * call by comparing stamps, so a change costs no walk down the tree. Points go through the cached
 * matrix, while rotations, directions and lossy scale are multiplied up the chain on each call.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine_state.h"
#include "engine/math/rotation.h"

namespace engine {

namespace {

// Divides per axis, giving 0 where the divisor is 0 instead of infinity or NaN: (2, 3, 4) by (2,
// 0, 4) gives (1, 0, 1).
glm::vec3 SafeDivide(const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) out[i] = b[i] == 0.0f ? 0.0f : a[i] / b[i];
    return out;
}

}  // namespace

Transform::~Transform() = default;

glm::vec3 Transform::LocalEulerAngles() const { return engine::EulerAngles(mLocalRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

glm::vec3 Transform::Position() const { return mParent ? mParent->TransformPoint(mLocalPosition) : mLocalPosition; }

void Transform::SetPosition(const glm::vec3& world) {
    mLocalPosition = mParent ? mParent->InverseTransformPoint(world) : world;
    PoseChanged();
}

glm::quat Transform::Rotation() const { return mParent ? mParent->Rotation() * mLocalRotation : mLocalRotation; }

void Transform::SetRotation(const glm::quat& world) {
    // World rotation is parent * local, so the parent's inverse goes on the left; the order
    // matters as quaternions don't commute.
    mLocalRotation = mParent ? glm::inverse(mParent->Rotation()) * world : world;
    PoseChanged();
}

glm::vec3 Transform::EulerAngles() const { return engine::EulerAngles(Rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }

glm::vec3 Transform::LossyScale() const { return mParent ? mParent->LossyScale() * mLocalScale : mLocalScale; }

glm::vec3 Transform::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::Up() const { return Rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }

const glm::mat4& Transform::World() const {
    // The comma operator brings the parent's matrix, and through it the whole chain, up to date
    // before its stamp is read. Reading the stamp first could miss a change further up. A root
    // uses 0, which no computed matrix has, as stamps start at 1.
    const std::uint64_t parentStamp = mParent ? (mParent->World(), mParent->mWorldStamp) : 0;
    // If the parent was at stamp 5 when this matrix was built and has since been recomputed as 8,
    // the stamps differ and the matrix is rebuilt, though this node's own stamp was not reset.
    if (mWorldStamp != 0 && mParentStamp == parentStamp) return mWorld;
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), mLocalPosition) * glm::mat4_cast(mLocalRotation) *
                            glm::scale(glm::mat4(1.0f), mLocalScale);
    mWorld = mParent ? mParent->mWorld * local : local;
    mParentStamp = parentStamp;
    mWorldStamp = ++sLastStamp;
    return mWorld;
}

glm::mat4 Transform::LocalToWorldMatrix() const { return World(); }

glm::mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& local) const { return Rotation() * local; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
    return glm::inverse(Rotation()) * world;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->mParent) t = t->mParent;
    return *t;
}

void Transform::SetParent(const Ref<Transform>& parentRef, ReparentMode mode) {
    Transform* parent = parentRef.Get();
    if (!parentRef.IsEmpty() && !parent) {
        Log::Warning("Engine", "{} parented to a destroyed transform: made a root", Name());
    }
    if (parent == mParent || IsDestroyed()) return;
    // IsChildOf counts the node itself, so this catches self-parenting too. A cycle would leave
    // Root() and the recursive world getters without an end.
    TB_ASSERT(!parent || !parent->IsChildOf(*this), "parenting a transform under itself or its descendant");

    // World values and the scene id must be read before the links change: afterwards they would
    // come from the new chain and the new root.
    const glm::vec3 worldPos = Position();
    const glm::quat worldRot = Rotation();
    const glm::vec3 worldScale = LossyScale();
    GameObject& go = GetGameObject();
    const int sceneId = detail::Access::SceneIdOf(detail::RootOf(go));

    if (mParent) {
        auto& siblings = mParent->mChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    mParent = parent;
    // A node that becomes a root has no parent to stand for its scene, so it takes the id its old
    // root had.
    if (parent) parent->mChildren.push_back(this);
    else detail::Access::SceneIdOf(go) = sceneId;
    detail::TreeChanged();

    if (mode == ReparentMode::KeepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Written directly rather than through the setter; the PoseChanged below covers it, and
        // also the KeepLocal case, where the parent alone changed.
        mLocalScale = mParent ? SafeDivide(worldScale, mParent->LossyScale()) : worldScale;
    }
    PoseChanged();
    detail::SyncTree(go);
}

Transform* Transform::GetChild(size_t index) const {
    TB_ASSERT(index < mChildren.size(), "GetChild index out of range");
    return mChildren[index];
}

size_t Transform::SiblingIndex() const {
    if (!mParent) return 0;
    const auto& s = mParent->mChildren;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (!mParent) return;
    auto& s = mParent->mChildren;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The index counts the list without this node and is clamped to its end: in A, B, C, moving A
    // to 2 or to 9 gives B, C, A.
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(index, s.size())), this);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->mParent) {
        if (t == &ancestor) return true;
    }
    return false;
}

Ref<Transform> Transform::Find(std::string_view path) const {
    if (path.empty()) return {};
    const Transform* node = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "a//b" equals "a/b", and a path of slashes alone ends at
        // this node and finds nothing.
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (const Transform* c : node->mChildren) {
            // The first child of that name is taken with no backtracking: if a second "a" holds
            // the "b", "a/b" finds nothing.
            if (c->Name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return {};
        node = next;
    }
    if (node == this) return {};
    return Ref<Transform>(const_cast<Transform*>(node));
}

}  // namespace engine

/*
 * Checks how a game object's transform turns local position, Euler angles in degrees and scale
 * into world values, and how those values react to changes of parent. The tests build small trees
 * with GameObject::Create, change one node and compare what it or a descendant then reports.
 * Vectors go through ExpectNear, since the trigonometry leaves small float errors. The
 * fixture-based tests share no objects, while the death test has no fixture and resets the engine
 * itself.
 */
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine_fixture.h"

namespace enginetest {

using namespace engine;

using enginetest::EngineTest;

namespace {

// The tolerance is absolute, 1e-4 per component. The checks are non-fatal, so one bad vector can
// report up to three failures, located here and not at the caller.
void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

}  // namespace

using Transforms = EngineTest;

TEST_F(Transforms, HeadingTurnsPlusXAsTheGameExpects) {
    auto go = GameObject::Create("tank");
    const float a = 0.7f;
    // The setter takes degrees: 0.7 radians is about 40.1 degrees, and +X should then point to
    // about (0.765, 0, -0.644).
    go->GetTransform().SetEulerAngles({0.0f, a * 180.0f / 3.1415927f, 0.0f});
    ExpectNear(go->GetTransform().Right(), {std::cos(a), 0.0f, -std::sin(a)});
    ExpectNear(go->GetTransform().EulerAngles(), {0.0f, glm::degrees(a), 0.0f});
}

TEST_F(Transforms, EulerAnglesRoundTrip) {
    auto go = GameObject::Create("x");
    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(-45, 170, 5), glm::vec3(0, -90, 60)}) {
        Transform& t = go->GetTransform();
        t.SetLocalEulerAngles(e);
        const glm::quat before = t.LocalRotation();
        t.SetLocalEulerAngles(t.LocalEulerAngles());
        // Rotations are compared, not angles, because different angle triples can describe the
        // same turn. A quaternion and its negative are also the same rotation, hence the abs.
        EXPECT_NEAR(std::abs(glm::dot(before, t.LocalRotation())), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
}

TEST_F(Transforms, WorldValuesComposeThroughParents) {
    auto parent = GameObject::Create("parent");
    Transform& p = parent->GetTransform();
    p.SetLocalPosition({10, 0, 0});
    p.SetLocalEulerAngles({0, 90, 0});
    p.SetLocalScale({2, 2, 2});
    auto child = GameObject::Create("child", &p);
    Transform& c = child->GetTransform();
    c.SetLocalPosition({1, 0, 0});
    // +X turned by 90 degrees about +Y is -Z, scaled by 2.
    ExpectNear(c.Position(), {10, 0, -2});
    ExpectNear(c.LossyScale(), {2, 2, 2});
    c.SetPosition({10, 5, 0});
    // The offset from the parent is (0, 5, 0). The turn about Y leaves it alone, and dividing by
    // the scale of 2 gives 2.5.
    ExpectNear(c.LocalPosition(), {0, 2.5f, 0});
    ExpectNear(p.InverseTransformPoint(p.TransformPoint({3, 4, 5})), {3, 4, 5});
}

TEST_F(Transforms, ReparentKeepsWorldOrLocalAsAsked) {
    auto a = GameObject::Create("a");
    a->GetTransform().SetPosition({5, 0, 0});
    auto b = GameObject::Create("b");
    b->GetTransform().SetPosition({1, 2, 3});

    b->GetTransform().SetParent(&a->GetTransform());  // keeps world by default
    ExpectNear(b->GetTransform().Position(), {1, 2, 3});
    // World x stays 1 under a parent at 5, so local x becomes 1 - 5 = -4.
    ExpectNear(b->GetTransform().LocalPosition(), {-4, 2, 3});

    b->GetTransform().SetParent(nullptr, ReparentMode::KeepLocal);
    // Without a parent the kept local values are the world values.
    ExpectNear(b->GetTransform().Position(), {-4, 2, 3});
    EXPECT_EQ(a->GetTransform().ChildCount(), 0u);

    b->GetTransform().SetParent(&a->GetTransform(), ReparentMode::KeepLocal);
    ExpectNear(b->GetTransform().Position(), {1, 2, 3});
    EXPECT_TRUE(b->GetTransform().IsChildOf(a->GetTransform()));
    EXPECT_TRUE(&b->GetTransform().Root() == &a->GetTransform());
}

// World matrices are kept between asks: each change above a node, however
// far up, and each change of parent must still show in it.
TEST_F(Transforms, KeptWorldValuesFollowEveryChangeAbove) {
    auto top = GameObject::Create("top");
    auto mid = GameObject::Create("mid", &top->GetTransform());
    auto leaf = GameObject::Create("leaf", &mid->GetTransform());
    auto other = GameObject::Create("other");
    other->GetTransform().SetLocalPosition({0, 100, 0});
    Transform& t = leaf->GetTransform();
    t.SetLocalPosition({1, 0, 0});
    // Asking before the first change matters: it gives the leaf a kept world value that the later
    // changes must invalidate.
    ExpectNear(t.Position(), {1, 0, 0});
    top->GetTransform().SetLocalPosition({10, 0, 0});
    ExpectNear(t.Position(), {11, 0, 0});
    mid->GetTransform().SetLocalEulerAngles({0, 90, 0});
    ExpectNear(t.Position(), {10, 0, -1});
    mid->GetTransform().SetParent(&other->GetTransform(), ReparentMode::KeepLocal);
    ExpectNear(t.Position(), {0, 100, -1});
    mid->GetTransform().SetParent(nullptr, ReparentMode::KeepLocal);
    ExpectNear(t.Position(), {0, 0, -1});
    ExpectNear(glm::vec3(t.LocalToWorldMatrix()[3]), {0, 0, -1});
    ExpectNear(other->GetTransform().Position(), {0, 100, 0});
}

TEST_F(Transforms, ReparentUnderAnInactiveParentDisables) {
    enginetest::Journal j;
    auto hidden = GameObject::Create("hidden");
    hidden->SetActive(false);
    auto r = enginetest::MakeRecorder(j, "r");
    r->GetTransform().SetParent(&hidden->GetTransform());
    // The recorder's own object was never deactivated; the inactive parent alone causes the
    // callback.
    EXPECT_EQ(j.back(), "r.OnDisable");
    EXPECT_FALSE(r->GetGameObject().ActiveInHierarchy());
}

TEST_F(Transforms, SiblingOrder) {
    auto p = GameObject::Create("p");
    auto a = GameObject::Create("a", &p->GetTransform());
    auto b = GameObject::Create("b", &p->GetTransform());
    EXPECT_EQ(b->GetTransform().SiblingIndex(), 1u);
    b->GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(p->GetTransform().GetChild(0), &b->GetTransform());
    EXPECT_EQ(a->GetTransform().SiblingIndex(), 1u);
}

TEST(TransformsDeathTest, ParentingUnderADescendantAsserts) {
    // The threadsafe style runs the test binary again for the child process, so the failed assert
    // never touches this process's objects.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Engine::Reset();
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b", &a->GetTransform());
    EXPECT_DEATH(a->GetTransform().SetParent(&b->GetTransform()), "under itself");
    Engine::Reset();
}

}  // namespace enginetest

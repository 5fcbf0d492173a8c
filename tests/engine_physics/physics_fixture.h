/*
 * Gives each physics test an empty world and short helpers to fill and question it. A test places
 * objects, adds colliders to them, then compares the names the overlap query returns with an
 * expected list, so both content and order are checked at once. Engine and physics state is static
 * and shared by all tests, which is why it is reset before and after each one.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/sphere_collider.h"

namespace enginetest {

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        engine::Physics::Reset();
    }
    void TearDown() override {
        engine::Engine::Reset();
        engine::Physics::Reset();
    }

    static engine::Ref<engine::GameObject> Place(const std::string& name, engine::Vector3 position,
                                                 engine::Vector3 eulerDegrees = {0.0f, 0.0f,
                                                                                 0.0f}) {
        auto go = engine::GameObject::Create(name);
        go->GetTransform().SetPosition(position);
        go->GetTransform().SetEulerAngles(eulerDegrees);
        return go;
    }

    // Names of the objects whose colliders the query reports, in its order.
    static std::vector<std::string> Hits(engine::Vector3 centre, float radius) {
        std::vector<std::string> names;
        // A name is added once per collider, so an object with two of them in reach appears twice.
        for (const auto& c : engine::Physics::OverlapSphere(centre, radius))
            names.push_back(c->Name());
        return names;
    }
};

inline void ExpectNear(engine::Vector3 actual, engine::Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace enginetest

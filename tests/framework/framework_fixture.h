/*
 * Sets up the engine before it resets the framework's registries, and on the way out resets those
 * registries before the engine fixture's own teardown runs.
 */
#pragma once

// A clean engine and clean framework registries per test.

#include "framework/deferred_runner.h"
#include "framework/vk_object_pool_manager.h"
#include "tests/engine/engine_fixture.h"

namespace frameworktest {

class FrameworkTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        framework::VkObjectPoolManager::Reset();
        framework::DeferredRunner::Reset();
    }
    void TearDown() override {
        framework::VkObjectPoolManager::Reset();
        framework::DeferredRunner::Reset();
        EngineTest::TearDown();
    }
};

}  // namespace frameworktest

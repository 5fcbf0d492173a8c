/*
 * Drives the engine by hand for tests that derive from it: time moves only when a test steps
 * frames, so a test can state exactly which frame a change lands on. Static engine, device, screen
 * and UI camera state is reset before and after a test, because it would otherwise carry over into
 * the next one. The object helpers build on one another, from a bare game object to one with a
 * label or sprite component to a numbered row of sprites.
 */
#pragma once

// A clean engine per test on a fixed 1/64 s frame (exact in binary, so
// timers fall due on the frame one expects), with helpers that make
// labels and sprites on fresh objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/platform/device.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace hudtest {

class HudTest : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 64;

    void SetUp() override { ResetWorld(); }
    void TearDown() override { ResetWorld(); }

    // Static and callable in mid-test, so a test that loops over cases can start each one from a
    // fresh engine.
    static void ResetWorld() {
        engine::Engine::Reset();
        engine::Device::Reset();
        engine::Screen::Reset();
        engine::UICamera::ResetState();
    }

    static void Frames(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
    }
    // The 64 is the inverse of kDt, so the two must change together.
    static void Seconds(int s) { Frames(64 * s); }

    static engine::Ref<engine::GameObject> Obj(const std::string& name, engine::Ref<engine::GameObject> parent = {}) {
        return engine::GameObject::Create(
            name, parent ? engine::Ref<engine::Transform>(&parent->GetTransform()) : engine::Ref<engine::Transform>());
    }
    static engine::Ref<engine::UILabel> Label(const std::string& name, engine::Ref<engine::GameObject> parent = {}) {
        return Obj(name, parent)->AddComponent<engine::UILabel>();
    }
    static engine::Ref<engine::UISprite> Sprite(const std::string& name, engine::Ref<engine::GameObject> parent = {}) {
        return Obj(name, parent)->AddComponent<engine::UISprite>();
    }
    static std::vector<engine::Ref<engine::UISprite>> Sprites(const std::string& prefix, int n) {
        std::vector<engine::Ref<engine::UISprite>> out;
        for (int i = 0; i < n; ++i) out.push_back(Sprite(prefix + std::to_string(i)));
        return out;
    }
    static bool Shown(const engine::Ref<engine::UISprite>& s) { return s->GetGameObject().ActiveSelf(); }
};

}  // namespace hudtest

#pragma once

// A UI on a 2272 x 1280 screen whose root is 640 UI units tall: two pixels
// per UI unit, UI origin at the screen's centre (1136, 640).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_box_collider.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_event_receiver.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"

namespace enginetest {

using namespace engine;

// Writes down every UI event its object hears.
class EventRecorder : public Behaviour, public UIEventReceiver {
public:
    std::vector<std::string> events;
    std::vector<glm::vec2> drags;

    void OnUIPress(bool pressed) override { events.push_back(pressed ? "press" : "release"); }
    void OnUIDrag(glm::vec2 delta) override {
        events.push_back("drag");
        drags.push_back(delta);
    }
    void OnUIClick() override { events.push_back("click"); }
    void OnUISelect(bool selected) override { events.push_back(selected ? "select" : "deselect"); }
};

class UIFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 50.0f;

    void SetUp() override {
        Engine::Reset();
        Input::Reset();
        Screen::Reset();
        UICamera::ResetState();
        Input::InstallFrameHook();
        Screen::SetSize(2272, 1280);

        mRoot = GameObject::Create("UIRoot");
        mUIRoot = mRoot->AddComponent<UIRoot>();
        mUIRoot->SetScalingStyle(UIRoot::Scaling::Constrained);
        mUIRoot->SetManualHeight(640);
        Ref<GameObject> cam = GameObject::Create("Camera", Ref<Transform>(&mRoot->GetTransform()));
        cam->AddComponent<Camera>();
        mUICamera = cam->AddComponent<UICamera>();
    }

    void TearDown() override {
        Engine::Reset();
        Input::Reset();
        Screen::Reset();
        UICamera::ResetState();
    }

    // A sprite of w x h UI units centred at UI point (x, y), touchable.
    Ref<GameObject> Widget(const std::string& name, float x, float y, int w, int h, int depth,
                           Ref<GameObject> parent = {}) {
        Ref<GameObject> go = GameObject::Create(name, Ref<Transform>(&(parent ? parent : mRoot)->GetTransform()));
        go->GetTransform().SetLocalPosition({x, y, 0.0f});
        Ref<UISprite> s = go->AddComponent<UISprite>();
        s->SetDimensions(w, h);
        s->SetDepth(depth);
        go->AddComponent<UIBoxCollider>();
        return go;
    }

    static glm::vec2 ScreenOf(float uiX, float uiY) { return {1136.0f + 2.0f * uiX, 640.0f + 2.0f * uiY}; }

    static void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) Engine::Step(kDt);
    }

    // Press and release at a UI point, one frame each.
    static void Tap(float uiX, float uiY, int finger = 0) {
        Input::InjectTouch(TouchAction::Down, ScreenOf(uiX, uiY), finger);
        Step();
        Input::InjectTouch(TouchAction::Up, ScreenOf(uiX, uiY), finger);
        Step();
    }

    Ref<GameObject> mRoot;
    Ref<UIRoot> mUIRoot;
    Ref<UICamera> mUICamera;
};

}  // namespace enginetest

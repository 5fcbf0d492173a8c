#pragma once

// A clean engine per test, and a behaviour that writes each life-cycle
// call it gets into a shared journal ("name.Awake", ...).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace enginetest {

using Journal = std::vector<std::string>;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Engine::Reset(); }
    void TearDown() override { engine::Engine::Reset(); }

    // Frames of 1/50 s: one fixed step each.
    void Frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
    }
};

class Recorder : public engine::Behaviour {
public:
    Recorder(Journal* journal, std::string tag) : mJournal(journal), mTag(std::move(tag)) {}

    std::function<void()> onAwake, onEnable, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;
    bool recordFrames = true;  // Update, LateUpdate, FixedUpdate too

protected:
    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", onEnable); }
    void Start() override { Note("Start", onStart); }
    void Update() override { NoteFrame("Update", onUpdate); }
    void LateUpdate() override { NoteFrame("LateUpdate", onLateUpdate); }
    void FixedUpdate() override { NoteFrame("FixedUpdate", nullptr); }
    void OnDisable() override { Note("OnDisable", onDisable); }
    void OnDestroy() override { Note("OnDestroy", onDestroy); }

private:
    void Note(const char* what, const std::function<void()>& then) {
        mJournal->push_back(mTag + "." + what);
        if (then) then();
    }
    void NoteFrame(const char* what, const std::function<void()>& then) {
        if (recordFrames) mJournal->push_back(mTag + "." + what);
        if (then) then();
    }
    Journal* mJournal;
    std::string mTag;
};

// An object with one Recorder tagged with the object's name.
inline engine::Ref<Recorder> MakeRecorder(Journal& journal, const std::string& name,
                                          const engine::Ref<engine::Transform>& parent = {}) {
    auto go = engine::GameObject::Create(name, parent);
    return go->AddComponent<Recorder>(&journal, name);
}

// A routine that journals "<tag><i>@<frame>" for each of its n steps, one
// a frame, then "<tag> end@<frame>".
inline engine::Routine Steps(Journal* j, std::string tag, int n) {
    for (int i = 0; i < n; ++i) {
        j->push_back(tag + std::to_string(i) + "@" + std::to_string(engine::Time::FrameCount()));
        co_yield engine::NextFrame{};
    }
    j->push_back(tag + " end@" + std::to_string(engine::Time::FrameCount()));
}

}  // namespace enginetest

#pragma once

// Small behaviours that mark pieces of the arena scene. Collision leaves out
// colliders on objects that carry SceneGround; spawn and bullet markers are
// authoring aids, hidden in play.

#include <string>

#include "engine/core/behaviour.h"

namespace world {

class SceneGround : public engine::Behaviour {
public:
    int ID = 0;
};

class SceneBrick : public engine::Behaviour {
public:
    int ID = 0;
};

class ScenePlayerStart : public engine::Behaviour {
protected:
    void Awake() override;
};

class SceneBullet : public engine::Behaviour {
protected:
    void Awake() override;
};

// Loads one more scene additively at its first frame.
class SceneLoader : public engine::Behaviour {
public:
    std::string mSceneName;

protected:
    void Start() override;
};

}  // namespace world

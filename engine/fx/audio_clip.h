#pragma once

// A sound asset: a name and a length. Nothing is decoded or mixed; what is
// played is recorded (AudioSource), so tests and traces can see it.

#include <memory>
#include <string>

namespace engine {

struct AudioClip {
    std::string mName;
    float mLength = 0.0f;  // seconds

    static std::shared_ptr<const AudioClip> Create(std::string name, float length = 0.0f) {
        return std::make_shared<const AudioClip>(AudioClip{std::move(name), length});
    }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine

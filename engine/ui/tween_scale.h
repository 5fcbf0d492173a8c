#pragma once

// Tweens its object's local scale from From() to To().

#include <glm/vec3.hpp>

#include "engine/core/ref.h"
#include "engine/ui/ui_tweener.h"

namespace engine {

class TweenScale : public UITweener {
public:
    TweenScale() = default;
    ~TweenScale() override;

    glm::vec3 From() const { return mFrom; }
    void SetFrom(const glm::vec3& scale) { mFrom = scale; }
    glm::vec3 To() const { return mTo; }
    void SetTo(const glm::vec3& scale) { mTo = scale; }

    glm::vec3 Value() const;

    // Gets or adds the tween on `go`, set to run from the current scale to
    // `scale` in `duration` seconds, from the beginning, and plays it
    // forward.
    static Ref<TweenScale> Begin(GameObject& go, float duration, const glm::vec3& scale);

protected:
    void OnUpdate(float factor) override;

private:
    glm::vec3 mFrom{1.0f};
    glm::vec3 mTo{1.0f};
};

}  // namespace engine

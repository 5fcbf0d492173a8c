/*
 * Blends the object's local scale linearly, each axis on its own; the factor is not clamped here.
 */
#include "engine/ui/tween_scale.h"

#include "engine/core/game_object.h"
#include "engine/ui/tween_begin.h"
#include "engine/core/transform.h"

namespace engine {

TweenScale::~TweenScale() = default;

glm::vec3 TweenScale::Value() const { return GetTransform().LocalScale(); }

// From 1 to 2, a factor of 1.1 gives 2.1.
void TweenScale::OnUpdate(float factor) { GetTransform().SetLocalScale(mFrom + (mTo - mFrom) * factor); }

Ref<TweenScale> TweenScale::Begin(GameObject& go, float duration, const glm::vec3& scale) {
    return BeginTween<TweenScale>(go, duration, scale);
}

}  // namespace engine

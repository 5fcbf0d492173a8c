/*
 * Forwards a component's lookups to its owning object, all through GetGameObject, which asserts
 * that the owner pointer has been set.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"

namespace engine {

Component::~Component() = default;

GameObject& Component::GetGameObject() const {
    TB_ASSERT(mGameObject != nullptr, "component used before it was added to an object");
    return *mGameObject;
}

Transform& Component::GetTransform() const { return GetGameObject().GetTransform(); }

const std::string& Component::Name() const { return GetGameObject().Name(); }

}  // namespace engine

#include "engine/ui/ui_sprite.h"

namespace engine {

UISprite::~UISprite() = default;

}  // namespace engine

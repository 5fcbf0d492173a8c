#include "engine/ui/ui_label.h"

namespace engine {

UILabel::~UILabel() = default;

}  // namespace engine

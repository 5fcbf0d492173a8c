/*
 * Fulfils the platform hooks with zero extra window flags and otherwise empty bodies.
 */
#include "frontend/window_platform.h"

namespace frontend {

Uint32 PlatformWindowFlags() { return 0; }
void PreparePlatformWindow() {}
void AfterPlatformFrame(int, int, const std::vector<engine::UIInput*>&) {}
void ClosePlatformWindow() {}

}  // namespace frontend

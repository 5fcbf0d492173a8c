#pragma once

// The screen adaptation's part of the app's trace.

#include <nlohmann/json.hpp>

namespace app {

// {root_height: the manual height of the first UI root of the loaded
// scenes, or null; virtual_screen: [m_realWidth, m_realHeight] of
// VkUITools.Instance, or null while there is none}.
nlohmann::ordered_json TraceUi();

}  // namespace app

/*
 * Builds the trace object for the screen adaptation from the UI root and VkUITools, both read
 * afresh on each call; a missing source gives null, so the two keys are present either way.
 */
#include "app/ui_trace.h"

#include "engine/core/object.h"
#include "engine/ui/ui_root.h"
#include "framework/vk_ui_tools.h"

namespace app {

nlohmann::ordered_json TraceUi() {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    const engine::Ref<engine::UIRoot> root = engine::Object::FindObjectOfType<engine::UIRoot>();
    out["root_height"] = root ? nlohmann::ordered_json(root->ManualHeight()) : nlohmann::ordered_json();
    const engine::Ref<framework::VkUITools>& tools = framework::VkUITools::Instance;
    out["virtual_screen"] = tools ? nlohmann::ordered_json::array({tools->m_realWidth, tools->m_realHeight})
                                  : nlohmann::ordered_json();
    return out;
}

}  // namespace app

#pragma once

// The name tag over a remote tank; the HUD makes it and the tank actor
// moves it.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_label.h"

namespace hud {

class UIName : public engine::Behaviour {
public:
    engine::Ref<engine::UILabel> mName;

    void SetDisplay(const std::string& strName);

protected:
    void OnDestroy() override { mName.Reset(); }
};

}  // namespace hud

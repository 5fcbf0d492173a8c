#pragma once

// The name tag over a remote tank, with the tank's health bar under the
// name; the HUD makes it and the tank actor moves it and sets its health.

#include <string>

#include "engine/core/ref.h"
#include "engine/ui/ui_label.h"
#include "hud/ui_hp_bar.h"
#include "world/i_head_name.h"

namespace hud {

class UIName : public world::IHeadName {
public:
    engine::Ref<engine::UILabel> mName;
    engine::Ref<UIHpBar> mHp;  // may be empty

    void SetDisplay(const std::string& strName);
    void SetHp(int hp, int maxHp) override;

protected:
    void OnDestroy() override {
        mName.Reset();
        mHp.Reset();
    }
};

}  // namespace hud

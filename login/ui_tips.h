#pragma once

// The message box: one text and a close button. Showing and hiding it is
// activating and deactivating its object.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_label.h"

namespace login {

class UITips : public engine::Behaviour {
public:
    engine::Ref<engine::UILabel> mContent;

    void ShowTips(const std::string& strContent);
    void OnCloseEvent();

    // The text while the box is shown, for the trace; empty when hidden.
    bool IsShown() const;
    std::string Text() const;

protected:
    void OnDestroy() override { mContent.Reset(); }
};

}  // namespace login

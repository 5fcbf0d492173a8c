#pragma once

// A clickable UI object: a click on its object (see UICamera) raises
// onClick while the button is enabled.

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/ui/ui_event_receiver.h"

namespace engine {

class UIButton : public Behaviour, public UIEventReceiver {
public:
    UIButton() = default;
    ~UIButton() override;

    // The click handlers, in the order they were added.
    Event<> onClick;

    // A disabled button ignores clicks (the component's enabled flag
    // counts too).
    bool IsEnabled() const { return mIsEnabled && Enabled(); }
    void SetIsEnabled(bool enabled) { mIsEnabled = enabled; }

    void OnUIClick() override;

private:
    bool mIsEnabled = true;
};

}  // namespace engine

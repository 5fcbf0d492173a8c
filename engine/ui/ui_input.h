#pragma once

// A text input field. Its value is UTF-8 text, shown by its label (the
// first UILabel on or below its object unless one is set). A press on the
// field gives it the focus (UICamera's selection); while focused it takes
// the frame's typed text, Backspace removes the last character and Return
// raises onSubmit.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui_event_receiver.h"

namespace engine {

class UILabel;

class UIInput : public Behaviour, public UIEventReceiver {
public:
    UIInput() = default;
    ~UIInput() override;

    const std::string& Value() const { return mValue; }
    // Cut to the character limit; raises onChange when the value changed.
    void SetValue(std::string value);

    // In characters (code points); 0 means no limit. Shortens the current
    // value when needed.
    int CharacterLimit() const { return mCharacterLimit; }
    void SetCharacterLimit(int limit);

    // Focus.
    bool IsSelected() const;
    void SetSelected(bool selected);

    Ref<UILabel> Label() const { return mLabel; }
    void SetLabel(const Ref<UILabel>& label);

    Event<> onChange;
    Event<> onSubmit;

    void OnUIPress(bool pressed) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void ShowValue();

    std::string mValue;
    int mCharacterLimit = 0;
    Ref<UILabel> mLabel;
};

}  // namespace engine

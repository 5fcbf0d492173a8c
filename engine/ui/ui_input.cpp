/*
 * Edits one line of UTF-8 text while its object holds the UI focus. Each frame the focused field
 * builds a candidate from typed text and Backspace and hands it to SetValue, which alone cuts,
 * stores, shows and announces a new value. Focus is not stored here but compared with UICamera's
 * selection, so selecting another object ends the editing.
 */
#include "engine/ui/ui_input.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"

namespace engine {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Cuts `text` after `limit` code points (0: no limit).
void CutToLimit(std::string& text, int limit) {
    if (limit <= 0) return;
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(text[i])) continue;
        // Stops on the first byte of the character past the limit, so none is split: limit 1 on
        // bytes C3 A9 61 keeps two bytes.
        if (count == limit) {
            text.resize(i);
            return;
        }
        ++count;
    }
}

void PopCodePoint(std::string& text) {
    while (!text.empty()) {
        const char c = text.back();
        text.pop_back();
        if (!IsContinuation(c)) return;
    }
}

// Typed text arrives from the keyboard; control characters (newlines,
// tabs, escapes) have no place in a one-line field.
std::string Printable(const std::string& typed) {
    std::string out;
    for (char c : typed) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        out.push_back(c);
    }
    return out;
}

bool IsSelectedObject(const GameObject& go) { return UICamera::SelectedObject().Get() == &go; }

}  // namespace

UIInput::~UIInput() = default;

void UIInput::SetValue(std::string value) {
    CutToLimit(value, mCharacterLimit);
    // Compared after the cut, so typing into a full field raises no onChange.
    if (value == mValue) return;
    mValue = std::move(value);
    ShowValue();
    onChange.Raise();
}

void UIInput::SetCharacterLimit(int limit) {
    mCharacterLimit = std::max(limit, 0);
    SetValue(mValue);
}

bool UIInput::IsSelected() const { return IsSelectedObject(GetGameObject()); }

void UIInput::SetSelected(bool selected) {
    if (selected) {
        UICamera::SetSelectedObject(Ref<GameObject>(&GetGameObject()));
    } else if (IsSelected()) {
        // Reached only by the focus holder, so disabling another field leaves the focus alone.
        UICamera::SetSelectedObject({});
    }
}

void UIInput::SetLabel(const Ref<UILabel>& label) {
    mLabel = label;
    ShowValue();
}

void UIInput::OnUIPress(bool pressed) {
    if (pressed) SetSelected(true);
}

void UIInput::Awake() {
    if (!mLabel) mLabel = GetComponentInChildren<UILabel>(FindInactive::Include);
    ShowValue();
}

void UIInput::Update() {
    if (!IsSelected()) return;
    const std::string typed = Printable(Input::InputString());
    std::string next = mValue;
    if (!typed.empty()) next += typed;
    // Runs after the typed text is appended, so with both in one frame it removes the last typed
    // character.
    if (Input::GetKeyDown(KeyCode::Backspace)) PopCodePoint(next);
    SetValue(std::move(next));
    // Comes after SetValue, so handlers read a value that includes this frame's typing.
    if (Input::GetKeyDown(KeyCode::Return)) onSubmit.Raise();
}

void UIInput::OnDisable() { SetSelected(false); }

void UIInput::ShowValue() {
    if (mLabel) mLabel->SetText(mValue);
}

}  // namespace engine

#pragma once

// A widget that shows one line of text (UTF-8) in the widget's colour.

#include <string>

#include "engine/ui/ui_widget.h"

namespace engine {

class UILabel : public UIWidget {
public:
    UILabel() = default;
    ~UILabel() override;

    const std::string& Text() const { return mText; }
    void SetText(std::string text) { mText = std::move(text); }

    // Glyph height in UI units, for drawing.
    int FontSize() const { return mFontSize; }
    void SetFontSize(int size) { mFontSize = size > 0 ? size : 1; }

private:
    std::string mText;
    int mFontSize = 24;
};

}  // namespace engine

#pragma once

// A widget that shows an image from the UI's atlas, by sprite name,
// stretched to the widget's size.

#include <string>

#include "engine/ui/ui_widget.h"

namespace engine {

class UISprite : public UIWidget {
public:
    UISprite() = default;
    ~UISprite() override;

    const std::string& SpriteName() const { return mSpriteName; }
    void SetSpriteName(std::string name) { mSpriteName = std::move(name); }

private:
    std::string mSpriteName;
};

}  // namespace engine

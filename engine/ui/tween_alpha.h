#pragma once

// Tweens the alpha of the widget on its object from From() to To().

#include "engine/core/ref.h"
#include "engine/ui/ui_tweener.h"

namespace engine {

class UIWidget;

class TweenAlpha : public UITweener {
public:
    TweenAlpha() = default;
    ~TweenAlpha() override;

    float From() const { return mFrom; }
    void SetFrom(float alpha) { mFrom = alpha; }
    float To() const { return mTo; }
    void SetTo(float alpha) { mTo = alpha; }

    // The widget's alpha now (1 without a widget).
    float Value() const;

    // Gets or adds the tween on `go`, set to run from the widget's current
    // alpha to `alpha` in `duration` seconds, from the beginning, and plays
    // it forward.
    static Ref<TweenAlpha> Begin(GameObject& go, float duration, float alpha);

protected:
    void OnUpdate(float factor) override;

private:
    float mFrom = 1.0f;
    float mTo = 1.0f;
};

}  // namespace engine

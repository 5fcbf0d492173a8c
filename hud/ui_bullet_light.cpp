/*
 * Plays one fade on a light's object and hides that object when the tween reports its end. Start
 * keeps the tween in mPlaying, so that the finish handler and OnDestroy both unhook from the very
 * tween that was subscribed to.
 */
#include "hud/ui_bullet_light.h"

#include "engine/core/game_object.h"

namespace hud {

void UIBulletLight::Start() {
    if (!mBombLight) return;
    engine::GameObject& light = mBombLight->GetGameObject();
    light.SetActive(true);
    mPlaying = engine::TweenAlpha::Begin(light, nLightTime, 0.0f);
    // Removing first keeps this object's handler on the tween only once.
    mPlaying->onFinished.Remove(this);
    mPlaying->onFinished.Add(this, [this] { OnLightFinished(); });
}

void UIBulletLight::OnLightFinished() {
    if (mPlaying) {
        mPlaying->onFinished.Remove(this);
        mPlaying->GetGameObject().SetActive(false);
    }
    mPlaying.Reset();
}

void UIBulletLight::OnDestroy() {
    // The light may live on another object that outlasts this one.
    if (mPlaying) mPlaying->onFinished.Remove(this);
    mPlaying.Reset();
    mBombLight.Reset();
}

}  // namespace hud

/*
 * Builds a radar's node tree under a given transform and returns its UIRadar with the radii, slot
 * list and own marker filled in. BuildRadar makes the root and disc first, then hangs the slots
 * and the marker below that root through Child, while Sprite puts a sized sprite on whichever node
 * it is handed.
 */
#include "hud/ui_radar_builder.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/ui_sprite.h"

namespace hud {

namespace {

using engine::GameObject;
using engine::Ref;

Ref<engine::UISprite> Sprite(const Ref<GameObject>& go, const std::string& name, int width, int height, int depth) {
    Ref<engine::UISprite> s = go->AddComponent<engine::UISprite>();
    s->SetSpriteName(name);
    s->SetDimensions(width, height);
    s->SetDepth(depth);
    return s;
}

Ref<GameObject> Child(const Ref<GameObject>& parent, std::string name) {
    // The parent is dereferenced here, so it must not be empty.
    return GameObject::Create(std::move(name), Ref<engine::Transform>(&parent->GetTransform()));
}

}  // namespace

Ref<UIRadar> BuildRadar(const Ref<engine::Transform>& parent, const RadarLayout& layout) {
    Ref<GameObject> go = GameObject::Create(layout.name, parent);
    go->GetTransform().SetLocalPosition(layout.position);
    // The disc reaches past the rim by half an icon, so rim icons sit on it.
    const int disc = static_cast<int>(std::lround(2.0f * layout.miniRadius)) + layout.iconSize;
    // With the default layout this is lround(100) + 12 = 112 on each side, at depth 6; icons get 7
    // and the own marker 8.
    Sprite(go, layout.discSprite, disc, disc, layout.depth);
    Ref<UIRadar> radar = go->AddComponent<UIRadar>();
    radar->mRadarRadius = layout.radarRadius;
    radar->mMiniRadius = layout.miniRadius;

    // Slots are appended in index order, so mRadarTankArray[i] is the node named "RadarTank" plus
    // i. A count of 0 or less leaves the array empty.
    for (int i = 0; i < layout.slots; ++i) {
        Ref<GameObject> slotObject = Child(go, "RadarTank" + std::to_string(i));
        Ref<UIRadarTank> slot = slotObject->AddComponent<UIRadarTank>();
        slot->mRadarTankIconInSide = Sprite(Child(slotObject, "InSide"), layout.insideSprite, layout.iconSize,
                                            layout.iconSize, layout.depth + 1);
        slot->mRadarTankIconOutSide = Sprite(Child(slotObject, "OutSide"), layout.outsideSprite, layout.iconSize,
                                             layout.iconSize, layout.depth + 1);
        slotObject->SetActive(false);
        radar->mRadarTankArray.push_back(slot);
    }
    // Above the icons: the local tank is always at the centre.
    Ref<GameObject> self = Child(go, "Self");
    // The marker is 6 wider than it is high: 18 by 12 by default.
    Sprite(self, layout.selfSprite, layout.iconSize + 6, layout.iconSize, layout.depth + 2);
    radar->mSelf = self;
    return radar;
}

}  // namespace hud

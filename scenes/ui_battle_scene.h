#pragma once

// The battle screen "UIBattle": the HUD controller with its panels, the UI
// camera that draws them, the name-tag template and the object that starts
// player creation while the scene loads. Register it before the client's
// other scenes, which only stand in for it when it is missing.

#include <string_view>

#include "engine/core/prefab.h"

namespace scenes {

inline constexpr std::string_view kUIBattleScene = "UIBattle";

// Rows of the ranking board and pips of the ammunition row.
inline constexpr int kRankRows = 5;
inline constexpr int kBulletPips = 8;

// Registers the "UIBattle" builder (replacing any earlier one).
void RegisterUIBattleScene();

// Builds the scene's objects into the scene being loaded.
void BuildUIBattleScene();

// The name tag over a remote tank: a UIName with its label and health bar.
engine::PrefabPtr HeadNamePrefab();

// Whether the battle screen shows the frame-rate readout (the client's
// --show-fps); off unless set. Read when the scene is built.
void SetShowFps(bool show);

}  // namespace scenes

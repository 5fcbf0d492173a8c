#pragma once

// The HUD's part of the app's trace: what the battle screen shows.

#include <nlohmann/json.hpp>

#include "engine/render/color.h"

namespace hud {

// Null outside the battle scene (no HUD). Otherwise, in this order:
// clock (the match-timer text), relive (the countdown text while shown,
// else null), result ({kills, deaths, diff, rank} while shown, else null),
// relogin (bool), ammo_row ({shown, masked} pip counts, null while
// hidden), rank_rows (each board row as shown: {rank, name, kd, sprite},
// sprite null while the swatch is hidden), self_row (the same shape),
// ping ({text, color}, null until a ping is shown), fps ({text, color},
// text empty until the first refresh; null without a counter), radar
// ({mini_radius, radar_radius, self_rotation: the own marker's turn in
// degrees about the screen axis, slots: each shown slot in order as
// {handle, pos [x, y] in local UI units, icon "inside" or "outside"}}, null
// without a radar), kill_feed (the lines shown), hp ({hp, max} of the own
// health bar while shown, else null), hit_edges (the edges flashing now:
// "left", "right", "top", "bottom"), offscreen_threats (each marked tank:
// {handle, pos [x, y] in UI units from the screen's middle}), menu (whether
// the match menu is open). The result, while shown, also has place (the
// rank), of (the players) and winner.
nlohmann::ordered_json TraceHud();

// The feedback form of the loaded screen (login or battle), null when it
// has none: {open (bool), filled (stars filled), ok (submit shown)}.
nlohmann::ordered_json TraceFeedback();

// "green", "yellow", "red", "white", else "#rrggbbaa".
std::string ColorName(const engine::Color& color);

}  // namespace hud

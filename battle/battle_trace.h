#pragma once

// The battle's part of the app's trace: the "tanks" and "bullets" arrays.

#include <nlohmann/json.hpp>

namespace battle {

// Every registered tank whose object is present: handle, local, active,
// pos, hull, gun, ammo, kills, deaths, name, tag.
nlohmann::ordered_json TraceTanks();
// Every registered bullet whose object is present: handle, pos, active.
nlohmann::ordered_json TraceBullets();

}  // namespace battle

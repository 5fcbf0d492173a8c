#pragma once

// Movement's part of the app's trace: on the local tank's entry of the
// battle's "tanks" array, move_queue (moves waiting for acknowledgement)
// and timestamp (the move clock).

#include <nlohmann/json.hpp>

namespace movement {

// Adds the two members to every entry of `tanks` (as battle::TraceTanks
// makes them) whose "local" is true and whose tank has a movement
// controller; other entries are left as they are.
void AddLocalTankTrace(nlohmann::ordered_json& tanks);
// Adds replay_queued (seconds of replicated moves waiting to be replayed)
// to every entry whose "local" is false and whose tank has a movement
// controller.
void AddRemoteTankTrace(nlohmann::ordered_json& tanks);

}  // namespace movement

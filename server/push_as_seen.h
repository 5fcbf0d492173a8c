#pragma once

// A move that pushed out of another tank, judged where its client showed
// that tank. The client pushes out of the others where it shows them,
// somewhere on the path they were sent, a little in the past; the server
// looks for the place on that path (or, for several tanks at once, the
// moment of its tick history) from which the client's result is the
// push-out, and resolves the move there.

#include <glm/vec3.hpp>

#include "server/collision.h"
#include "server/view_history.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace server {

struct Player;

// A result this close to the server's is the same move, but for rounding.
inline constexpr float kExactResult = 1e-3f;

// Where the move of `player` from `from` lands when pushed out of the other
// tanks where its client may have shown them: the place closest to the
// client's result `claimed`, if within `within`.
std::optional<glm::vec3> ResolvePushAsSeen(const ViewHistory& history, std::span<const Shape> obstacles,
                                           const std::vector<std::unique_ptr<Player>>& players, const Player& player,
                                           glm::vec3 from, float speed, float theta, float duration, glm::vec3 claimed,
                                           float within);

}  // namespace server

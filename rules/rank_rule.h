#pragma once

// The order of players by score, the same for the live ranking board and
// the match result: more kills minus deaths first, then more kills.
// Players equal in both share a place.

namespace rules {

// Negative when a ranks above b, positive when below, 0 when they share a
// place. Exact within the int range, saturating beyond it, so counts of
// any size never flip the order.
int CompareScores(int killsA, int deathsA, int killsB, int deathsB);

}  // namespace rules

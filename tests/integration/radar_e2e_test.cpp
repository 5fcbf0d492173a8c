// The radar in a match against the development server's bots, read back
// from the trace: each frame's slots are the living remote tanks in
// registry order at their scaled offsets from the local tank, the own
// marker turns with the hull, and a bot that dies leaves the radar and
// comes back with its revive.

#include <fmt/format.h>

#include <cmath>
#include <map>

#include "e2e_support.h"

namespace integrationtest {
namespace {

using namespace std::chrono_literals;

// Plays one 45-second match against six bots with a fixed seed, then checks the client's trace
// once the client and server are done. A single pass recomputes every radar slot from the tank
// positions in the same trace line, so no second clock or source is involved. The same pass keeps
// a state per bot handle to find those that vanish while dead and return. Totals at the end keep a
// nearly empty trace from passing.
class RadarE2E : public E2ETest {};

// Degrees folded into (-180, 180].
double Fold(double deg) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: -540
    // becomes -180, then 180.
    deg = std::fmod(deg, 360.0);
    if (deg <= -180.0) deg += 360.0;
    if (deg > 180.0) deg -= 360.0;
    return deg;
}

TEST_F(RadarE2E, SlotsFollowTheBotsAndADeadBotLeavesUntilItsRevive) {
    constexpr double kRun = 45.0;
    const int port = StartServer({"--bots", "6", "--seed", "7", "--match-seconds", "120"});
    ASSERT_GT(port, 0);
    std::string script = kJoin;
    // Clicks at 2.5, 3.5 and on to 44.5 s, as the script cannot know when the local tank dies.
    for (int t = 2; t < kRun; ++t) script += fmt::format("at {}.5 click ReliveButton\n", t);
    StartClient("client", port, kRun, script, 5);
    WaitClients(std::chrono::milliseconds(static_cast<int>(kRun * 1000)) + 30s);
    StopServer();

    const std::vector<Json> trace = Trace("client");
    int checked = 0, moved = 0;
    std::map<int, Json> lastPos;
    // Per bot: seen on the radar, then gone while dead, then back.
    enum class Seen { Never, Shown, Left, Back };
    std::map<int, Seen> lifecycle;
    for (const Json& l : trace) {
        if (!InBattle(l) || l["hud"].is_null()) continue;
        const Json* me = LocalTankIn(l);
        if (!me) continue;
        const Json& radar = l["hud"]["radar"];
        ASSERT_TRUE(radar.is_object()) << l.dump();
        ASSERT_EQ(radar["radar_radius"], 30.0);
        ASSERT_EQ(radar["mini_radius"], 50.0);
        const double range = 30.0, mini = 50.0;
        const Vec3 at = ToVec3((*me)["pos"]);

        std::vector<const Json*> living;
        for (const Json& t : l["tanks"]) {
            if (t["local"] == false && t["active"] == true) living.push_back(&t);
            // A handle not met before starts as Never, so a bot that was dead before it was ever
            // shown does not count as having left.
            if (t["local"] == false && t["active"] == false && lifecycle[t["handle"]] == Seen::Shown) {
                lifecycle[t["handle"]] = Seen::Left;
            }
        }
        const Json& slots = radar["slots"];
        ASSERT_EQ(slots.size(), std::min<size_t>(living.size(), 9)) << l.dump();
        for (size_t i = 0; i < slots.size(); ++i) {
            const Json& s = slots[i];
            const int handle = s["handle"];
            ASSERT_EQ(handle, (*living[i])["handle"]) << "slot " << i << " at " << l["time"];
            const Vec3 p = ToVec3((*living[i])["pos"]);
            const double dx = p[0] - at[0], dy = p[1] - at[1], dz = p[2] - at[2];
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            // The distance is capped at the range, then mapped to the radar's radius: a tank 15
            // away lands 25 from the centre, one 60 away on the rim at 50. Height counts in the
            // distance though only x and z are drawn.
            const double scale = d > 0 ? mini * std::min(d, range) / range / d : 0.0;
            EXPECT_NEAR(s["pos"][0].get<double>(), dx * scale, 0.01) << handle << " at " << l["time"];
            EXPECT_NEAR(s["pos"][1].get<double>(), dz * scale, 0.01) << handle << " at " << l["time"];
            // Right at the range, rounding in the trace could tip the icon either way.
            if (std::abs(d - range) > 0.01) {
                EXPECT_EQ(s["icon"], d > range ? "outside" : "inside") << handle << " at " << l["time"];
            }
            if (lastPos.count(handle) && lastPos[handle] != s["pos"]) ++moved;
            lastPos[handle] = s["pos"];
            Seen& seen = lifecycle[handle];
            if (seen == Seen::Never) seen = Seen::Shown;
            // Left is only reached from Shown, so a later death of the same bot changes nothing
            // and each bot counts once.
            if (seen == Seen::Left) seen = Seen::Back;
        }
        const double hullDeg = (*me)["hull"].get<double>() * 180.0 / 3.14159265358979;
        // The marker's angle is the negated hull angle, so the sum is zero or whole turns; folding
        // reads 359.99 as -0.01.
        EXPECT_NEAR(Fold(radar["self_rotation"].get<double>() + hullDeg), 0.0, 0.05) << l["time"];
        ++checked;
    }
    std::cout << "radar: " << checked << " frames checked, " << moved << " slot moves\n";
    EXPECT_GT(checked, 200);
    EXPECT_GT(moved, 100);
    int revived = 0;
    for (const auto& [handle, seen] : lifecycle) revived += seen == Seen::Back;
    std::cout << "radar: " << revived << " bots left the radar dead and came back\n";
    EXPECT_GE(revived, 1);
}

}  // namespace
}  // namespace integrationtest

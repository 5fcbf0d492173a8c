// Driving the local tank through the touch sticks against the development
// server, read back from traces at every frame: speed and direction,
// one move a frame, shots that become bullets, push-out at walls and a
// turned brick, acknowledgements under latency, and a remote tank that
// moves without jumps.
//
// The runs use the shipped arena with no bots and a fixed seed: the first
// player starts at (-25, 0, -25), which the tests check before relying on.

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "e2e_support.h"

namespace integrationtest {
namespace {

using namespace std::chrono_literals;

constexpr double kSpeed = 4.0;
constexpr double kTankRadius = 0.75;
const Vec3 kStart{-25.0, 0.0, -25.0};

struct Sample {
    double time = 0;
    Vec3 pos{};
    double hull = 0, gun = 0;
    int ammo = 0;
    int queue = 0;
    double stamp = 0;
};

// The local tank, frame by frame, from the frames it is in the world.
std::vector<Sample> LocalTrack(const std::vector<Json>& trace) {
    std::vector<Sample> track;
    for (const Json& l : trace) {
        const Json* me = LocalTankIn(l);
        if (!me || (*me)["active"] != true) continue;
        track.push_back({.time = l["time"],
                         .pos = ToVec3((*me)["pos"]),
                         .hull = (*me)["hull"],
                         .gun = (*me)["gun"],
                         .ammo = (*me)["ammo"][0],
                         .queue = me->value("move_queue", -1),
                         .stamp = me->value("timestamp", -1.0)});
    }
    return track;
}

// Frames strictly inside (from, to).
std::vector<Sample> Between(const std::vector<Sample>& track, double from, double to) {
    std::vector<Sample> out;
    for (const Sample& s : track) {
        if (s.time > from + 1e-6 && s.time < to - 1e-6) out.push_back(s);
    }
    return out;
}

const Sample& At(const std::vector<Sample>& track, double time) {
    static const Sample none{};
    for (const Sample& s : track) {
        if (std::abs(s.time - time) < 1e-3) return s;
    }
    ADD_FAILURE() << "no frame at " << time;
    return none;
}

// Each frame of a drive moves the tank kSpeed * dt along `dir` (unit, on
// the ground), and advances the move clock by dt: one move a frame.
// Returns the slowest and fastest speed seen.
std::pair<double, double> ExpectSteadyDrive(const std::vector<Sample>& drive, const Vec3& dir, double dt) {
    EXPECT_GT(drive.size(), 10u);
    double slowest = 1e9, fastest = 0;
    for (size_t i = 1; i < drive.size(); ++i) {
        const Sample& a = drive[i - 1];
        const Sample& b = drive[i];
        const Vec3 d{b.pos[0] - a.pos[0], b.pos[1] - a.pos[1], b.pos[2] - a.pos[2]};
        const double speed = std::hypot(d[0], d[1], d[2]) / (b.time - a.time);
        slowest = std::min(slowest, speed);
        fastest = std::max(fastest, speed);
        EXPECT_NEAR(speed, kSpeed, 0.01) << "at " << b.time;
        const double along = (d[0] * dir[0] + d[2] * dir[2]) / (b.time - a.time);
        EXPECT_NEAR(along, kSpeed, 0.01) << "off the stick's direction at " << b.time;
        EXPECT_NEAR(b.stamp - a.stamp, dt, 1e-4) << "not one move in the frame at " << b.time;
    }
    return {slowest, fastest};
}

class MovementE2E : public E2ETest {};

TEST_F(MovementE2E, SticksDriveAtFourUnitsASecondFireBulletsAndStopAtBricks) {
    const int port = StartServer({"--bots", "0", "--seed", "7"});
    ASSERT_GT(port, 0);
    // Inputs (x, y) drive along world (x, 0, y).
    const std::string script = std::string(kJoin) +
                               "at 1.0 stick left 60 0\n"      // +X
                               "at 2.0 stick left 0 60\n"      // +Z, the same finger
                               "at 3.0 stick left release\n"
                               "at 3.5 stick right 0 -60\n"    // aim along -Z
                               "at 3.7 stick right release\n"  // fire
                               "at 4.0 stick right -60 0\n"    // aim along -X
                               "at 4.1 stick right release\n"  // fire
                               "at 4.5 stick left 60 60\n"     // at the turned wall about (-18, -18)
                               "at 6.0 stick left release\n"
                               "at 6.5 stick left -60 0\n"     // at the outer wall, x = -30
                               "at 10.0 stick left release\n";
    StartClient("client", port, 10.6, script, 1);
    WaitClients(40s);
    StopServer();

    const std::vector<Json> trace = Trace("client");
    const std::vector<Sample> track = LocalTrack(trace);
    ASSERT_GT(track.size(), 400u) << "the local tank never came";
    ASSERT_LT(Flat(track.front().pos, kStart), 1e-3) << "the server's first start changed; the routes below assume it";
    const double dt = kDt;

    // Still until the stick: no moves sent.
    for (const Sample& s : Between(track, 0, 1.0)) {
        EXPECT_EQ(s.stamp, 0.0);
        EXPECT_EQ(s.queue, 0);
    }
    const auto [slowX, fastX] = ExpectSteadyDrive(Between(track, 1.04, 2.0), {1, 0, 0}, dt);
    const auto [slowZ, fastZ] = ExpectSteadyDrive(Between(track, 2.04, 3.0), {0, 0, 1}, dt);
    std::cout << "drive speeds: +X " << slowX << " .. " << fastX << ", +Z " << slowZ << " .. " << fastZ
              << " units/s\n";
    EXPECT_NEAR(At(track, 1.5).hull, 0.0, 1e-3);
    EXPECT_NEAR(At(track, 2.5).hull, -M_PI / 2, 1e-3);
    // Let go: the tank stays where it is, keeps its heading, sends nothing.
    const std::vector<Sample> idle = Between(track, 3.06, 3.5);
    ASSERT_FALSE(idle.empty());
    for (const Sample& s : idle) {
        EXPECT_LT(Flat(s.pos, idle.front().pos), 1e-6);
        EXPECT_EQ(s.stamp, idle.front().stamp);
        EXPECT_NEAR(s.hull, -M_PI / 2, 1e-3);
    }
    // 2 s of driving (and a frame at each change) on the move clock.
    EXPECT_NEAR(idle.front().stamp, 2.0, 2 * dt + 1e-4);
    // The server writes every tick of 40 ms, so an acknowledgement waits up
    // to two frames at the paced 50 a second there, on top of three, with
    // room for a loaded machine's late ticks and frames (or a server that
    // writes every second tick).
    for (const Sample& s : Between(track, 1.0, 3.5)) EXPECT_LE(s.queue, 12) << s.time;
    EXPECT_EQ(idle.back().queue, 0);

    // Two releases of the right stick: two shells spent, two bullets along the aims.
    EXPECT_EQ(At(track, 3.6).ammo, 8);
    EXPECT_NEAR(At(track, 3.8).gun, M_PI / 2, 1e-3);
    EXPECT_EQ(At(track, 3.8).ammo, 7);
    EXPECT_NEAR(At(track, 4.2).gun, M_PI, 1e-3);
    EXPECT_EQ(At(track, 4.2).ammo, 6);
    // The player's own shells, by shot: shown from the release on.
    std::map<int, std::vector<std::pair<double, Vec3>>> bullets;
    for (const Json& l : trace) {
        for (const Json& b : l["bullets"]) bullets[b.value("shot", -1)].emplace_back(l["time"], ToVec3(b["pos"]));
    }
    ASSERT_EQ(bullets.size(), 2u);
    ASSERT_FALSE(bullets.contains(-1)) << "every bullet is one of the player's own shots";
    const Vec3 shooter = At(track, 3.6).pos;
    const std::vector<Vec3> aims{{0, 0, -1}, {-1, 0, 0}};
    size_t i = 0;
    for (const auto& [h, seen] : bullets) {
        ASSERT_GE(seen.size(), 3u) << h;
        // At the release (a frame or two later when the machine is loaded).
        EXPECT_GE(seen.front().first, i == 0 ? 3.7 : 4.1);
        EXPECT_LT(seen.front().first, i == 0 ? 3.9 : 4.3);
        EXPECT_LT(Flat(seen.front().second, shooter), kTankRadius + 1.5);
        const Vec3& a = seen.front().second;
        const Vec3& b = seen.back().second;
        const double travelled = Flat(a, b);
        EXPECT_GT(travelled, 2.0);
        EXPECT_NEAR(((b[0] - a[0]) * aims[i][0] + (b[2] - a[2]) * aims[i][2]) / travelled, 1.0, 1e-3);
        ++i;
    }

    // Into the turned wall (centre (-18, -18), 1.5 thick, its face normal
    // along (1, 0, 1)/sqrt 2): the tank stops a radius off its face.
    const double half = 0.75;
    auto depth = [](const Vec3& p) { return ((p[0] + 18.0) + (p[2] + 18.0)) / std::sqrt(2.0); };
    const std::vector<Sample> turned = Between(track, 5.2, 6.0);
    ASSERT_FALSE(turned.empty());
    for (const Sample& s : turned) {
        EXPECT_NEAR(depth(s.pos), -(half + kTankRadius), 0.01) << s.time;
        EXPECT_NEAR(s.stamp - At(track, s.time - dt).stamp, dt, 1e-4) << "pushing still sends moves";
    }
    // Into the outer wall: its inner face is x = -30.
    const std::vector<Sample> outer = Between(track, 9.3, 10.0);
    ASSERT_FALSE(outer.empty());
    double deepest = 0;
    for (const Sample& s : Between(track, 6.5, 10.6)) deepest = std::min(deepest, s.pos[0]);
    for (const Sample& s : outer) EXPECT_NEAR(s.pos[0], -30.0 + kTankRadius, 0.01) << s.time;
    std::cout << "stopped " << -(depth(turned.back().pos)) - half << " off the turned wall, "
              << deepest + 30.0 << " off the outer wall\n";
    EXPECT_GE(deepest, -30.0 + kTankRadius - 0.01);

    // The server agreed with every move.
    EXPECT_EQ(CountOf(ServerLog(), "corrected"), 0u);
    EXPECT_EQ(CountOf(Log("client"), "server corrected move"), 0u);
    EXPECT_EQ(track.back().queue, 0);
}

TEST_F(MovementE2E, UnderLatencyMovesAreAcknowledgedAndARemoteTankMovesWithoutJumps) {
    const int port = StartServer({"--bots", "0", "--seed", "7", "--latency-ms", "150", "--jitter-ms", "30"});
    ASSERT_GT(port, 0);
    // The driver starts at (-25, 0, -25), on open ground along z = -25.
    const std::string driver = std::string(kJoin) +
                               "at 2.0 stick left 60 0\n"
                               "at 4.0 stick left release\n"
                               "at 4.5 stick left -60 0\n"
                               "at 5.5 stick left -60 -10\n"
                               "at 6.5 stick left release\n"
                               "at 7.0 stick right 0 60\n"
                               "at 7.2 stick right release\n";
    StartClient("driver", port, 9.0, driver, 1);
    ASSERT_TRUE(WaitFor([&] { return CountOf(ServerLog(), "joined as tank") == 1; }, 10s));
    StartClient("watcher", port, 9.0,
                "at 0.2 type NickNameInput Watcher\n"
                "at 0.4 click JoinButton\n",
                1);
    WaitClients(40s);
    StopServer();

    const std::vector<Json> driverTrace = Trace("driver");
    const std::vector<Sample> track = LocalTrack(driverTrace);
    ASSERT_GT(track.size(), 300u);
    ASSERT_LT(Flat(track.front().pos, kStart), 1e-3);
    int driverHandle = -1;
    for (const Json& l : driverTrace) {
        if (const Json* me = LocalTankIn(l)) driverHandle = (*me)["handle"];
    }

    // Predicted: the first frame of the stick moves the tank, whatever the latency.
    const auto [slow, fast] = ExpectSteadyDrive(Between(track, 2.0, 4.0), {1, 0, 0}, kDt);
    ExpectSteadyDrive(Between(track, 4.54, 5.5), {-1, 0, 0}, kDt);
    std::cout << "drive speed under latency " << slow << " .. " << fast << " units/s\n";
    // Acknowledged: about a round trip of moves waits, and the queue drains once the stick is let go.
    int most = 0;
    for (const Sample& s : Between(track, 2.0, 6.6)) most = std::max(most, s.queue);
    std::cout << "moves waiting for acknowledgement at most: " << most << "\n";
    // A round trip of 150 ms and more is 7 frames at the paced 50 a second,
    // fewer when frames come late, and more when a loaded server answers
    // late: some moves always wait, and never more than a second of frames.
    EXPECT_GE(most, 2);
    EXPECT_LE(most, 50);
    double drained = -1;
    for (const Sample& s : Between(track, 4.0, 4.5)) {
        if (s.queue == 0 && drained < 0) drained = s.time - 4.0;
    }
    // Engine time never runs ahead of real time: the last acknowledgement
    // comes a frame later at the least, and well within a second.
    EXPECT_GT(drained, 0.02);
    EXPECT_LT(drained, 1.0);
    EXPECT_EQ(At(track, 6.9).queue, 0);
    EXPECT_EQ(track.back().queue, 0);
    // Corrected only where the server disagrees: on open ground, never.
    const size_t corrected = CountOf(ServerLog(), "corrected");
    std::cout << "corrections: server " << corrected << ", client " << CountOf(Log("driver"), "server corrected move")
              << "\n";
    EXPECT_LE(corrected, 1u);
    EXPECT_EQ(CountOf(Log("driver"), "server corrected move"), corrected);

    // The watcher sees the driver move no faster than the catch-up rule
    // allows (4x the move speed), and end where the driver ended.
    const std::vector<Json> watcherTrace = Trace("watcher");
    std::vector<std::pair<double, Vec3>> seen;
    for (const Json& l : watcherTrace) {
        if (const Json* t = TankIn(l, driverHandle); t && (*t)["active"] == true) {
            EXPECT_FALSE((*t)["local"].get<bool>());
            seen.emplace_back(l["time"], ToVec3((*t)["pos"]));
        }
    }
    ASSERT_GT(seen.size(), 200u);
    double biggest = 0, travelled = 0;
    for (size_t k = 1; k < seen.size(); ++k) {
        const double step = Distance(seen[k - 1].second, seen[k].second);
        const double dt = seen[k].first - seen[k - 1].first;
        biggest = std::max(biggest, step / dt);
        travelled += step;
        EXPECT_LE(step, 4 * kSpeed * dt + 0.01) << "jump at " << seen[k].first;
    }
    std::cout << "remote tank: fastest " << biggest << " units/s between frames, travelled " << travelled << "\n";
    EXPECT_GT(travelled, 10.0);
    EXPECT_LT(Distance(seen.back().second, track.back().pos), 0.05);
}

// The desktop controls end to end: Enter joins, W held drives as the left
// stick held up does (+Z at 4 units a second), Space fires along the aim,
// and the right mouse button aims at the ground under the pointer (right
// of the tank on the screen: +X) and fires when let go.
TEST_F(MovementE2E, KeyboardAndMouseJoinDriveAimAndFire) {
    const int port = StartServer({"--bots", "0", "--seed", "7"});
    ASSERT_GT(port, 0);
    const std::string script =
        "at 0.2 type NickNameInput Keys\n"
        "at 0.4 key down Return\n"
        "at 0.5 key up Return\n"
        "at 1.0 key down W\n"
        "at 2.0 key up W\n"
        "at 2.5 key down Space\n"
        "at 2.6 key up Space\n"
        "at 3.0 mouse move 1000 250\n"
        "at 3.1 mouse down right\n"
        "at 3.4 mouse up right\n";
    StartClient("client", port, 4.5, script, 1);
    WaitClients(40s);
    StopServer();

    const std::vector<Json> trace = Trace("client");
    const std::vector<Sample> track = LocalTrack(trace);
    ASSERT_GT(track.size(), 100u) << "Enter did not join";
    const auto [slow, fast] = ExpectSteadyDrive(Between(track, 1.04, 2.0), {0, 0, 1}, kDt);
    std::cout << "W drives at " << slow << " .. " << fast << " units/s\n";
    const Vec3 stopped = At(track, 2.1).pos;
    EXPECT_LT(Flat(At(track, 2.4).pos, stopped), 1e-6) << "letting go of W stops the tank";

    // Two shots: along the last aim (none yet: the hull's way, +Z, or 0),
    // then along the mouse's aim, whose bullet flies towards +X.
    std::map<int, std::vector<std::pair<double, Vec3>>> bullets;
    for (const Json& l : trace) {
        for (const Json& b : l["bullets"]) bullets[b.value("shot", -1)].emplace_back(l["time"], ToVec3(b["pos"]));
    }
    ASSERT_EQ(bullets.size(), 2u);
    const auto& mouseShot = std::prev(bullets.end())->second;
    ASSERT_GE(mouseShot.size(), 2u);
    EXPECT_GE(mouseShot.front().first, 3.4);
    const double dx = mouseShot.back().second[0] - mouseShot.front().second[0];
    const double dz = mouseShot.back().second[2] - mouseShot.front().second[2];
    EXPECT_GT(dx, 0.0);
    EXPECT_GT(dx, 3.0 * std::abs(dz)) << "aimed to the right of the tank";
    EXPECT_GE(bullets.begin()->second.front().first, 2.5);
    EXPECT_LT(bullets.begin()->second.front().first, 3.0);
}

}  // namespace
}  // namespace integrationtest

// Whole matches of the headless client against the development server and
// its bots, read back from one trace: tanks with their name tags, bullets,
// the local tank's death, countdown and revive, the score board, the clock,
// the result panel, the way back to the login screen and a second match.

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "e2e_support.h"

namespace integrationtest {
namespace {

using namespace std::chrono_literals;

class BattleE2E : public E2ETest {};

struct Sighting {
    double time;
    Vec3 pos;
};

TEST_F(BattleE2E, MatchWithHuntingBotsDeathReviveResultAndASecondMatch) {
    constexpr double kMatch = 18.0;
    constexpr double kOkAt = kMatch + 2.0;  // the first result is up by then
    constexpr double kRejoinAt = kOkAt + 1.0;
    constexpr double kRun = kRejoinAt + kMatch + 2.0;  // the second match ends before this
    const int port = StartServer({"--bots", "4", "--seed", "11", "--match-seconds", fmt::format("{}", kMatch),
                                  "--bots-hunt-humans", "--bot-skill", "hard", "--spawn-protection", "0"});
    ASSERT_GT(port, 0);
    // The revive control is only there while the tank is dead: the clicks
    // that come due at other times are skipped.
    std::vector<std::pair<double, std::string>> lines{{kOkAt, "click ResultOkButton"}, {kRejoinAt, "click JoinButton"}};
    for (int t = 2; t < kRun; ++t) lines.emplace_back(t + 0.5, "click ReliveButton");
    std::sort(lines.begin(), lines.end());
    std::string script = kJoin;
    for (const auto& [t, command] : lines) script += fmt::format("at {} {}\n", t, command);
    StartClient("client", port, kRun, script, 5);
    WaitClients(std::chrono::milliseconds(static_cast<int>(kRun * 1000)) + 30s);
    StopServer();

    const std::vector<Json> trace = Trace("client");
    ASSERT_FALSE(trace.empty());
    std::vector<const Json*> first, second;  // battle lines of the two matches
    for (const Json& l : trace) {
        if (!InBattle(l)) continue;
        const double t = l["time"];
        if (t < kOkAt) first.push_back(&l);
        if (t > kRejoinAt) second.push_back(&l);
    }
    ASSERT_GT(first.size(), 100u) << "never joined";

    // Every tank of the match is there: the local one and three bots.
    std::map<int, std::string> names;
    int localHandle = -1;
    for (const Json* l : first) {
        for (const Json& t : (*l)["tanks"]) {
            names[t["handle"]] = t["name"];
            if (t["local"] == true) localHandle = t["handle"];
        }
    }
    ASSERT_NE(localHandle, -1);
    EXPECT_EQ(names[localHandle], "Rookie");
    EXPECT_EQ(names.size(), 4u);
    for (const auto& [h, name] : names) {
        if (h != localHandle) {
            EXPECT_EQ(name.rfind("Bot ", 0), 0u) << name;
        }
    }

    // Every bot has a name tag, shown while the bot is in the world in front
    // of the local tank's camera, on the side of the screen the bot is on,
    // unless the tag would cover the HUD (the board, the clock, the radar),
    // where it hides. That camera looks along +Z from 3 back and 24 up,
    // pitched down to the tank: ground points more than 195 south of the
    // tank are behind it, which no point of the arena is.
    constexpr double kBehind = -195.0;
    int mustShow = 0, mustHide = 0, tagged = 0;
    std::map<int, int> shown;
    for (const std::vector<const Json*>* match : {&first, &second}) {
        for (size_t i = 1; i < match->size(); ++i) {
            const Json& l = *(*match)[i];
            const Json* me = LocalTankIn(l);
            if (!me) continue;
            // In front of or behind the tank's own camera; while the tank is
            // dead the death camera draws and places the tags.
            const bool ownCamera = (*me)["active"] == true;
            const Vec3 at = ToVec3((*me)["pos"]);
            for (const Json& t : l["tanks"]) {
                if (t["local"] == true) continue;
                const Json& tag = t["tag"];
                if (t["active"] == false) {
                    EXPECT_TRUE(tag.is_null()) << l.dump();
                    continue;
                }
                const Json* before = TankIn(*(*match)[i - 1], t["handle"]);
                if (!before || (*before)["active"] != true) continue;  // the tag comes with the next frame
                if (!ownCamera) continue;
                const Vec3 p = ToVec3(t["pos"]);
                const double dx = p[0] - at[0], dz = p[2] - at[2];
                if (tag.is_array()) ++shown[t["handle"]];
                if (dz > kBehind + 2) {
                    ++mustShow;
                    if (!tag.is_array()) continue;
                    ++tagged;
                    if (std::abs(dx) > 1) {
                        EXPECT_EQ(tag[0].get<double>() > 1136 / 2, dx > 0) << l["time"];
                    }
                } else if (dz < kBehind - 2) {
                    ++mustHide;
                    EXPECT_TRUE(tag.is_null()) << "bot " << t["handle"] << " tagged behind the camera at " << l["time"];
                }
            }
        }
    }
    std::cout << "name tags: " << mustShow << " bot sightings in front of the camera (" << tagged << " tagged), "
              << mustHide << " behind\n";
    EXPECT_GT(mustShow, 200);
    // The HUD covers a small part of the screen: most sightings show a tag.
    EXPECT_GT(tagged, mustShow * 3 / 4);
    EXPECT_GE(shown.size(), 3u);

    // Bots move smoothly: between samples no further than the replay's 4x
    // catch-up allows, until the match ends and everyone is placed anew.
    double fastestBot = 0;
    for (const std::vector<const Json*>* match : {&first, &second}) {
        for (size_t i = 1; i < match->size(); ++i) {
            const Json& a = *(*match)[i - 1];
            const Json& b = *(*match)[i];
            if (!b["hud"]["result"].is_null()) break;
            const double dt = b["time"].get<double>() - a["time"].get<double>();
            for (const Json& t : b["tanks"]) {
                const Json* before = TankIn(a, t["handle"]);
                if (t["handle"] == localHandle || t["local"] == true || !before || (*before)["active"] != true ||
                    t["active"] != true) {
                    continue;
                }
                const double step = Flat(ToVec3((*before)["pos"]), ToVec3(t["pos"]));
                fastestBot = std::max(fastestBot, step / dt);
                EXPECT_LE(step, 4 * 4.0 * dt + 0.05) << "bot " << t["handle"] << " jumped at " << b["time"];
            }
        }
    }
    std::cout << "bots: fastest " << fastestBot << " units/s between samples\n";

    // Bullets appear, fly at the server's 15 units a second and end. Trace
    // times are the client's engine time, which never runs ahead of real
    // time but falls behind it when frames come late: a bullet then covers
    // more units per engine second (records snap it ahead), never fewer. Its
    // flight is bounded in distance instead, by the server's 3 s of life.
    std::map<int, std::vector<Sighting>> bullets;
    for (const Json* l : first) {
        for (const Json& b : (*l)["bullets"]) bullets[b["handle"]].push_back({(*l)["time"], ToVec3(b["pos"])});
    }
    int flown = 0, ended = 0;
    std::vector<double> speeds;
    const double lastFirst = (*first.back())["time"];
    for (const auto& [h, seen] : bullets) {
        if (seen.size() < 2) continue;
        ++flown;
        const double speed = Flat(seen.front().pos, seen.back().pos) / (seen.back().time - seen.front().time);
        speeds.push_back(speed);
        EXPECT_GE(speed, 15.0 - 1.5) << "bullet " << h;
        EXPECT_LE(Flat(seen.front().pos, seen.back().pos), 15.0 * 3.0 + 1.5) << "bullet " << h;
        // Ended: gone from the world while the match goes on, within a
        // bullet's 3 s of life and the delivery of two messages.
        EXPECT_LT(seen.back().time - seen.front().time, 3.0 + 1.0) << h;
        if (seen.back().time < lastFirst - 0.5) ++ended;
    }
    EXPECT_GE(flown, 5);
    EXPECT_GE(ended, flown - 1);
    std::sort(speeds.begin(), speeds.end());
    if (!speeds.empty()) {
        std::cout << "bullets seen flying: " << flown << " (" << ended << " ended), speeds " << speeds.front() << " .. " << speeds.back()
                  << " units/s\n";
    }

    // The local tank is destroyed, counts down and comes back at the click
    // well before the server's own 15 s.
    struct Death {
        double at = -1, back = -1;
        std::vector<std::pair<double, int>> countdown;  // changes of N
        int deathsBefore = 0, deathsAfter = 0;
    };
    std::vector<Death> deaths;
    int lastDeaths = 0, maxDeaths = 0;
    bool wasDead = false;
    for (const Json* l : first) {
        const Json* me = TankIn(*l, localHandle);
        if (!me) continue;
        const double t = (*l)["time"];
        const bool dead = (*me)["active"] == false;
        if (dead && !wasDead) deaths.push_back({.at = t, .back = -1, .countdown = {}, .deathsBefore = lastDeaths, .deathsAfter = 0});
        if (dead) {
            if (const auto n = ReliveSeconds((*l)["hud"]["relive"])) {
                auto& c = deaths.back().countdown;
                if (c.empty() || c.back().second != *n) c.emplace_back(t, *n);
            }
        } else {
            EXPECT_TRUE((*l)["hud"]["relive"].is_null()) << (*l)["hud"].dump();
        }
        if (!dead && wasDead) {
            deaths.back().back = t;
            deaths.back().deathsAfter = (*me)["deaths"];
        }
        wasDead = dead;
        lastDeaths = (*me)["deaths"];
        maxDeaths = std::max(maxDeaths, lastDeaths);
    }
    ASSERT_FALSE(deaths.empty()) << "the local tank was never destroyed";
    const Death& d = deaths.front();
    ASSERT_GT(d.back, 0) << "not revived in the match";
    std::cout << "local tank destroyed at " << d.at << " s, back at " << d.back << " s; countdown";
    for (const auto& [t, n] : d.countdown) std::cout << " " << n << "@" << t;
    std::cout << "\n";
    EXPECT_EQ(d.deathsAfter, d.deathsBefore + 1);
    EXPECT_GT(d.back - d.at, 4.0);
    EXPECT_LT(d.back - d.at, 7.0);  // the server alone would wait 15 s
    ASSERT_GE(d.countdown.size(), 3u);
    for (size_t i = 1; i < d.countdown.size(); ++i) {
        EXPECT_EQ(d.countdown[i].second, d.countdown[i - 1].second - 1);
        // The first tick comes at once after the panel opens, then one a second.
        if (i > 1) {
            EXPECT_NEAR(d.countdown[i].first - d.countdown[i - 1].first, 1.0, 0.15);
        }
    }
    EXPECT_GE(d.countdown.front().second, 4);
    EXPECT_LE(d.countdown.back().second, 1);
    EXPECT_NE(Log("client").find("I [script] click ReliveButton"), std::string::npos);

    // The score board: a row per tank and placeholders below, in order of
    // kills; it follows the death (the killer's row first).
    std::set<std::string> boards;
    bool selfCounted = false, killerFirst = false;
    for (const Json* l : first) {
        const Json& hud = (*l)["hud"];
        boards.insert(hud["rank_rows"].dump());
        ASSERT_EQ(hud["rank_rows"].size(), 5u);
        std::set<std::string> rowNames;
        for (size_t i = 0; i < 4; ++i) {
            rowNames.insert(hud["rank_rows"][i]["name"].get<std::string>());
            EXPECT_TRUE(hud["rank_rows"][i]["sprite"].is_string());
        }
        EXPECT_EQ(rowNames.size(), 4u);
        EXPECT_TRUE(rowNames.contains("Rookie"));
        EXPECT_EQ(hud["rank_rows"][4], (Json{{"rank", "5"}, {"name", "--------"}, {"kd", "-/-"}, {"sprite", nullptr}}));
        if ((*l)["time"].get<double>() > d.at && hud["rank_rows"][0]["kd"] == "1/0") killerFirst = true;
        int previousKills = 1 << 30;
        for (const Json& row : hud["rank_rows"]) {
            int k = 0, dd = 0;
            if (std::sscanf(row["kd"].get<std::string>().c_str(), "%d/%d", &k, &dd) != 2) continue;
            EXPECT_LE(k, previousKills) << hud.dump();
            previousKills = k;
        }
        if (hud["self_row"]["kd"] == fmt::format("0/{}", d.deathsAfter)) selfCounted = true;
    }
    EXPECT_GE(boards.size(), 2u);
    EXPECT_TRUE(selfCounted);
    EXPECT_TRUE(killerFirst);

    // The clock counts the match down, about a second a second.
    std::vector<std::pair<double, int>> clock;
    for (const Json* l : first) {
        const auto s = ClockSeconds((*l)["hud"]["clock"]);
        ASSERT_TRUE(s) << (*l)["hud"]["clock"];
        if (!clock.empty()) {
            EXPECT_LE(*s, clock.back().second) << (*l)["time"];
        }
        clock.emplace_back((*l)["time"], *s);
    }
    EXPECT_GE(clock.front().second, kMatch - 2);
    const auto firstZeroish = std::find_if(clock.begin(), clock.end(), [](const auto& c) { return c.second <= 1; });
    ASSERT_NE(firstZeroish, clock.end());
    EXPECT_NEAR((firstZeroish->first - clock.front().first) - (clock.front().second - firstZeroish->second), 0.0, 1.5);

    // The result panel at the end, with the player's own counts.
    const Json* result = nullptr;
    for (const Json* l : first) {
        if (!(*l)["hud"]["result"].is_null()) {
            if (!result) result = l;
            // The result panel stands alone.
            EXPECT_TRUE((*l)["hud"]["ammo_row"].is_null()) << (*l)["time"];
            EXPECT_TRUE((*l)["hud"]["relive"].is_null()) << (*l)["time"];
        } else {
            EXPECT_EQ(result, nullptr) << "the result panel closed by itself";
        }
    }
    ASSERT_NE(result, nullptr);
    EXPECT_GT((*result)["time"].get<double>(), kMatch - 1.0);
    const Json& r = (*result)["hud"]["result"];
    EXPECT_EQ(r["kills"], 0);
    EXPECT_EQ(r["deaths"], maxDeaths);
    EXPECT_EQ(r["diff"], r["kills"].get<int>() - r["deaths"].get<int>());
    EXPECT_GE(r["rank"], 1);
    EXPECT_LE(r["rank"], 4);

    // "ResultOkButton": the login screen, the registry empty.
    bool atLogin = false;
    for (const Json& l : trace) {
        const double t = l["time"];
        if (t <= kOkAt + 0.1 || t >= kRejoinAt) continue;
        EXPECT_EQ(l["scenes"], Json::array({"UILogin"})) << t;
        EXPECT_EQ(l["tanks"], Json::array()) << t;
        EXPECT_EQ(l["bullets"], Json::array()) << t;
        EXPECT_TRUE(l["hud"].is_null()) << t;
        atLogin = true;
    }
    EXPECT_TRUE(atLogin);

    // A second join plays a second match to its end (nobody was left in
    // the first, so the server closed it: a new match, a new tank).
    ASSERT_GT(second.size(), 50u) << "the second join did not reach the battle";
    std::set<int> secondTanks;
    bool secondLocal = false;
    std::vector<int> secondClock;
    const Json* secondResult = nullptr;
    for (const Json* l : second) {
        for (const Json& t : (*l)["tanks"]) {
            secondTanks.insert(t["handle"].get<int>());
            if (t["local"] == true) secondLocal = true;
        }
        if (const auto s = ClockSeconds((*l)["hud"]["clock"])) secondClock.push_back(*s);
        if (!secondResult && !(*l)["hud"]["result"].is_null()) secondResult = l;
    }
    EXPECT_TRUE(secondLocal);
    EXPECT_EQ(secondTanks.size(), 4u);
    ASSERT_FALSE(secondClock.empty());
    EXPECT_GE(secondClock.front(), kMatch - 2);
    EXPECT_LE(secondClock.back(), 1);
    EXPECT_TRUE(std::is_sorted(secondClock.rbegin(), secondClock.rend()));
    ASSERT_NE(secondResult, nullptr) << "no result after the second match";
    EXPECT_GT((*secondResult)["time"].get<double>(), kRejoinAt + kMatch - 1.0);
    EXPECT_EQ(CountOf(Log("client"), "join as Rookie"), 2u);
    // Back at the login screen the player is still connected: no reconnect
    // runs behind the second join.
    EXPECT_EQ(CountOf(Log("client"), "connection lost"), 0u);
    EXPECT_EQ(CountOf(Log("client"), " E ["), 0u);
}

}  // namespace
}  // namespace integrationtest

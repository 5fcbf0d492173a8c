// Newcomer against the bots: a scripted player that plays the way a person
// new to the game does, in whole matches against the server's bots, and how
// its duels end. A duel is a tank destroyed by the other: the newcomer wins
// one when it destroys a bot and loses one when a bot destroys it.
//
// The newcomer sees what the battle camera shows of a 16:9 screen around
// its tank (12 units behind, 14 ahead, 20 to each side) as it was 250 ms
// ago (its reaction time: it acts on what it saw then), so it starts to
// shoot 250 ms after a bot comes into sight with a clear line and aims
// where the bot was (no lead), with an error of up to 3 degrees either way; taps the fire button
// about twice a second while it has shells, closes in to a fighting distance
// and stands there to shoot, and otherwise drives toward the nearest bot its radar shows. It
// asks to come back as soon as the revive countdown ends.
//
// Counters per skill: duel_rate (won over all duels), won, lost, and place
// (the mean final place of the newcomer among the six tanks).
//
//   bench_bot_duels [--duel-matches=N] [--duel-seconds=S] [benchmark flags]

#include "engine/core/log.h"
#include "proto/proto_codec.h"
#include "server/collision.h"
#include "server/frame.h"
#include "server/lobby.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace server;

int gMatches = 12;
double gSeconds = 180.0;

constexpr SessionId kNewcomer = 1;
constexpr int kBots = 6;  // tanks in the match, the newcomer's included (./tankbattle play)

// What the newcomer is like.
constexpr double kReaction = 0.25;
constexpr float kAimError = 3.0f * 3.14159265f / 180.0f;
constexpr double kTapGap = 0.5;
constexpr float kViewBehind = 12.0f, kViewAhead = 14.0f, kViewSide = 20.0f;
constexpr float kFarEnough = 9.0f, kTooClose = 5.0f;
constexpr double kReviveAfter = kReliveDelaySeconds + 0.3;

float Angle(glm::vec3 d) { return std::atan2(d.z, d.x); }

// Keeps what the newcomer's client would learn: its match result and who
// destroyed it.
class Outbox final : public server::Outbox {
public:
    void Send(SessionId session, const Frame& frame, FrameKind) override {
        if (session != kNewcomer) return;
        GSProto::SCMessage msg;
        const auto* bytes = reinterpret_cast<const unsigned char*>(frame->data());
        if (!proto::Decode(std::span<const unsigned char>(bytes + 2, frame->size() - 2), msg)) {
            throw std::runtime_error("undecodable frame");
        }
        if (msg.icmd() == GSProto::CMD_DEATH) mDeaths.push_back(msg.scdeath());
        if (msg.icmd() == GSProto::CMD_GAME_FINISH) mPlace = msg.scgameresult().result().irank();
    }
    void Drop(SessionId, std::string_view) override {}

    std::vector<GSProto::CMD_DEATH_SC> mDeaths;
    int mPlace = 0;
};

void Send(Lobby& lobby, GSProto::CSMessage msg) {
    std::string payload;
    if (!proto::Encode(msg, payload)) throw std::runtime_error("cannot encode");
    lobby.OnFrame(kNewcomer, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

class Newcomer {
public:
    explicit Newcomer(uint32_t seed) : mRng(seed) {}

    void Step(Lobby& lobby, double now) {
        Match* match = lobby.MatchOf(kNewcomer);
        Player* me = lobby.PlayerOf(kNewcomer);
        if (!match || !me || match->Finished()) return;
        if (!me->mAlive) {
            if (mDeadSince < 0) mDeadSince = now;
            if (now - mDeadSince >= kReviveAfter && now >= mNextRevive) {
                GSProto::CSMessage relive;
                relive.set_icmd(GSProto::CMD_RELIVE);
                Send(lobby, relive);
                mNextRevive = now + 1.0;
            }
            mSeen.clear();
            return;
        }
        mDeadSince = -1.0;

        // What it sees now is what was there a reaction time ago.
        mSeen.push_back({});
        for (const auto& p : match->Players()) {
            if (p.get() != me) mSeen.back().push_back({p.get(), p->mPos, p->mAlive});
        }
        const std::size_t lag = static_cast<std::size_t>(std::lround(kReaction / kTickSeconds));
        while (mSeen.size() > lag + 1) mSeen.pop_front();
        const Sighting* target = nullptr;
        const Sighting* nearest = nullptr;
        float targetDistance = 1e9f, nearestDistance = 1e9f;
        for (const Sighting& p : mSeen.front()) {
            if (!p.alive) continue;
            const glm::vec3 d = p.pos - me->mPos;
            const float distance = glm::length(glm::vec2(d.x, d.z));
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = &p;
            }
            const bool onScreen = d.z >= -kViewBehind && d.z <= kViewAhead && std::fabs(d.x) <= kViewSide;
            if (onScreen && distance < targetDistance) {
                targetDistance = distance;
                target = &p;
            }
        }

        const float dt = static_cast<float>(kTickSeconds);
        float theta = mTheta;
        bool drive = true;
        bool fire = false;
        if (target) {
            const glm::vec3 up{0.0f, kBulletHeight, 0.0f};
            const bool clear = !SegmentBlocked(me->mPos + up, target->pos + up, kBulletRadius, match->GetArena().Obstacles());
            const float toward = Angle(target->pos - me->mPos);
            if (targetDistance > kFarEnough) {
                theta = toward;
            } else if (targetDistance < kTooClose) {
                theta = toward + 3.14159265f;
            } else {
                // In range: a newcomer stands and shoots.
                drive = false;
            }
            if (clear && now >= mNextTap && me->mShells >= 1.0) {
                fire = true;
                mNextTap = now + kTapGap;
                mShootTheta = toward + std::uniform_real_distribution<float>(-kAimError, kAimError)(mRng);
            } else {
                mShootTheta = toward;
            }
        } else {
            if (nearest) theta = Angle(nearest->pos - me->mPos);
            else drive = false;
        }
        // Stuck on a wall: try another way for a moment.
        if (now < mDetourUntil) theta = mDetour;
        const glm::vec3 to = match->Simulate(*me, drive ? kMoveSpeed : 0.0f, theta, dt);
        if (drive && glm::length(to - me->mPos) < 0.3f * kMoveSpeed * dt && now >= mDetourUntil) {
            mDetour = std::uniform_real_distribution<float>(-3.14159265f, 3.14159265f)(mRng);
            mDetourUntil = now + 0.8;
        }
        mTheta = theta;
        mTimeStamp += dt;
        GSProto::CSMessage msg;
        msg.set_icmd(GSProto::CMD_MOVE);
        GSProto::MoveSave* m = msg.mutable_move()->add_szmovelist();
        m->set_timestamp(mTimeStamp);
        m->mutable_resultpos()->set_x(to.x);
        m->mutable_resultpos()->set_y(to.y);
        m->mutable_resultpos()->set_z(to.z);
        m->set_speed(drive ? kMoveSpeed : 0.0f);
        m->set_rotation(theta);
        m->set_bfire(fire);
        m->set_shootrotation(mShootTheta);
        Send(lobby, msg);
    }

private:
    struct Sighting {
        const Player* player = nullptr;
        glm::vec3 pos{0.0f};
        bool alive = false;
    };

    std::mt19937 mRng;
    // The other tanks at each of the last ticks, oldest first.
    std::deque<std::vector<Sighting>> mSeen;
    double mNextTap = 0.0;
    float mTheta = 0.0f;
    float mShootTheta = 0.0f;
    float mTimeStamp = 0.0f;
    double mDeadSince = -1.0;
    double mNextRevive = 0.0;
    double mDetourUntil = 0.0;
    float mDetour = 0.0f;
};

struct Tally {
    int won = 0;
    int lost = 0;
    double places = 0.0;
    int matches = 0;
};

Tally PlayMatch(const Arena& arena, BotSkill skill, uint64_t seed) {
    Outbox out;
    Lobby lobby(arena, out,
                LobbyConfig{.mMatch = {.mBots = kBots, .mMatchSeconds = gSeconds, .mBotSkill = skill}, .mSeed = seed});
    lobby.OnConnect(kNewcomer);
    GSProto::CSMessage join;
    join.set_icmd(GSProto::CMD_FAST_JOINGAME);
    join.mutable_fastjoingame()->set_strname("Newcomer");
    Send(lobby, join);
    const Player* me = lobby.PlayerOf(kNewcomer);
    if (!me) throw std::runtime_error("the newcomer could not join");
    const int32_t handle = me->mHandle;
    int won = 0;
    Newcomer newcomer(static_cast<uint32_t>(seed * 7919u + 13u));
    double now = 0.0;
    while (out.mPlace == 0 && now < gSeconds + 5.0) {
        newcomer.Step(lobby, now);
        // Kills are the newcomer's own count, read before the match ends.
        if (const Player* p = lobby.PlayerOf(kNewcomer)) won = p->mKillCount;
        lobby.Tick(kTickSeconds);
        now += kTickSeconds;
    }
    Tally t;
    t.won = won;
    for (const GSProto::CMD_DEATH_SC& d : out.mDeaths) {
        if (d.entityhandle() == handle && d.killerhandle() != handle) ++t.lost;
    }
    t.places = out.mPlace;
    t.matches = 1;
    return t;
}

void BM_NewcomerDuels(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    std::string error;
    const std::optional<Arena> arena = Arena::FromFile(TB_ARENA_FILE, error);
    if (!arena) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto skill = static_cast<BotSkill>(state.range(0));
    Tally total;
    for (auto _ : state) {
        total = {};
        for (int m = 0; m < gMatches; ++m) {
            const Tally t = PlayMatch(*arena, skill, 1000 + static_cast<uint64_t>(m));
            total.won += t.won;
            total.lost += t.lost;
            total.places += t.places;
            total.matches += t.matches;
        }
    }
    const int duels = total.won + total.lost;
    state.counters["duel_rate"] = duels > 0 ? static_cast<double>(total.won) / duels : 0.0;
    state.counters["won"] = total.won;
    state.counters["lost"] = total.lost;
    state.counters["place"] = total.matches > 0 ? total.places / total.matches : 0.0;
}

}  // namespace

BENCHMARK(BM_NewcomerDuels)
    ->ArgName("skill")
    ->Arg(static_cast<int>(BotSkill::Easy))
    ->Arg(static_cast<int>(BotSkill::Normal))
    ->Arg(static_cast<int>(BotSkill::Hard))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--duel-matches=", 15) == 0) {
            gMatches = std::max(1, std::atoi(argv[i] + 15));
        } else if (std::strncmp(argv[i], "--duel-seconds=", 15) == 0) {
            gSeconds = std::max(10.0, std::atof(argv[i] + 15));
        } else {
            rest.push_back(argv[i]);
        }
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

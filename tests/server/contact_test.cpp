// Tanks in contact over a laggy network: simulated clients that predict
// their own tank, push out of the others where they show them (replayed
// from the server's moves, late), and are checked by the server.

#include "rules/move_rule.h"
#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <tuple>

namespace servertest {

using namespace server;

namespace {


// One direction of a link: a random delay per frame, in order (a stream).
struct Link {
    double mBase = 0.0, mJitter = 0.0;
    std::mt19937* mRng = nullptr;
    double mLast = 0.0;
    double DeliveryAt(double now) {
        std::uniform_real_distribution<double> jitter(0.0, mJitter);
        mLast = std::max(mLast, now + mBase + (mJitter > 0.0 ? jitter(*mRng) : 0.0));
        return mLast;
    }
};

// How a remote tank is shown: each replicated move runs over its own time
// from where the tank stood, faster while a backlog waits.
struct Replay {
    struct Move {
        glm::vec3 mPos;
        float mDt;
    };
    std::deque<Move> mQueue;
    std::optional<Move> mCurrent;
    glm::vec3 mFrom{0.0f}, mShown{0.0f};
    float mPass = 0.0f;
    double mQueued = 0.0;

    static float Rate(float queued) {
        if (queued > 1.0f) return 4.0f;
        if (queued > 0.5f) return 3.0f;
        if (queued > 0.1f) return 2.0f;
        return queued > static_cast<float>(kTickSeconds) ? 1.1f : 1.0f;
    }
    void Add(glm::vec3 pos, float dt) {
        mQueue.push_back({pos, dt});
        mQueued += dt;
    }
    void Step(float dt) {
        if (mQueue.empty() && !mCurrent) return;
        mPass += Rate(static_cast<float>(std::max(mQueued, 0.0))) * dt;
        for (;;) {
            if (!mCurrent) {
                if (mQueue.empty()) break;
                mCurrent = mQueue.front();
                mQueue.pop_front();
                mQueued = mQueue.empty() ? 0.0 : mQueued - mCurrent->mDt;
                mFrom = mShown;
            }
            const float t = mCurrent->mDt > 0.0f ? std::clamp(mPass / mCurrent->mDt, 0.0f, 1.0f) : 1.0f;
            mShown = mFrom + (mCurrent->mPos - mFrom) * t;
            if (mPass < mCurrent->mDt) break;
            mPass -= mCurrent->mDt;
            mCurrent.reset();
        }
    }
};

struct SimClient {
    SessionId mSession = 0;
    int32_t mHandle = 0;
    Link mUp, mDown;
    double mNextFrame = 0.0;
    glm::vec3 mPos{0.0f};
    float mTimeStamp = 0.0f;
    struct Sent {
        float mTimeStamp, mDt, mTheta;
    };
    std::deque<Sent> mWaiting;
    std::map<int32_t, Replay> mShown;
    std::deque<std::pair<double, GSProto::SCMessage>> mInbox;
    int mCorrections = 0;
    int mPushedMoves = 0;  // moves another tank pushed, as this client showed it
    // A client meets colliders in the order they were made: the tanks of its
    // join reply before the arena's shapes, those that appear later after.
    PushOrder mOrder = PushOrder::ShapesFirst;
};

// A world of bots and simulated clients on one clock, in steps of 1 ms.
struct ContactSim {
    World mWorld;
    std::mt19937 mRng;
    std::vector<SimClient> mClients;
    std::deque<std::tuple<double, SessionId, GSProto::CSMessage>> mUplink;
    double mNow = 0.0;
    double mNextTick = kTickSeconds;

    ContactSim(MatchConfig config, uint32_t seed) : mWorld(config, ShippedArena()), mRng(seed) {}

    SimClient& Join(SessionId s, double rttMs, double jitterMs) {
        Player& p = mWorld.JoinAs(s, "p" + std::to_string(s));
        SimClient c;
        c.mSession = s;
        c.mHandle = p.mHandle;
        c.mPos = p.mPos;
        const double base = std::max(0.0, (rttMs - jitterMs) / 2.0) / 1000.0;
        c.mUp = {base, jitterMs / 1000.0, &mRng};
        c.mDown = {base, jitterMs / 1000.0, &mRng};
        const auto reply = mWorld.Last(s, GSProto::CMD_FAST_JOINGAME).scfastjoingame();
        for (const auto& o : reply.otherplayerlist()) {
            c.mShown[o.objecthandle()].mShown = {o.pos().x(), o.pos().y(), o.pos().z()};
        }
        mWorld.out.Of(s).clear();
        c.mNextFrame = mNow + std::uniform_real_distribution<double>(0.0, 1.0 / 60.0)(mRng);
        mClients.push_back(std::move(c));
        return mClients.back();
    }

    Match& TheMatch() { return *mWorld.lobby.Matches().front(); }

    std::vector<glm::vec3> Shown(const SimClient& c) const {
        std::vector<glm::vec3> tanks;
        for (const auto& [handle, replay] : c.mShown) tanks.push_back(replay.mShown);
        return tanks;
    }

    glm::vec3 Predict(const SimClient& c, glm::vec3 from, float theta, float dt) const {
        const std::vector<glm::vec3> tanks = Shown(c);
        return PushOut(rules::MoveStep(from, kMoveSpeed, theta, dt), kTankRadius, mWorld.arena.Obstacles(), tanks, c.mOrder);
    }

    void Receive(SimClient& c) {
        std::optional<GSProto::CMD_MOVE_SC> ack;
        while (!c.mInbox.empty() && c.mInbox.front().first <= mNow) {
            const GSProto::SCMessage m = std::move(c.mInbox.front().second);
            c.mInbox.pop_front();
            if (m.icmd() == GSProto::CMD_MOVE) ack = m.scmove();
            if (m.icmd() == GSProto::CMD_PLAYER_APPEAR) {
                for (const auto& o : m.scappear().szplayerlist()) {
                    c.mShown[o.objecthandle()] = Replay{};
                    c.mShown[o.objecthandle()].mShown = {o.pos().x(), o.pos().y(), o.pos().z()};
                }
            }
            if (m.icmd() == GSProto::CMD_REPLICATE_MOVE) {
                for (const auto& item : m.screplicatemove().szmovelist()) {
                    if (item.entityhandle() == c.mHandle) continue;
                    c.mShown[item.entityhandle()].Add({item.pos().x(), item.pos().y(), item.pos().z()}, item.deltatime());
                }
            }
        }
        if (!ack) return;
        while (!c.mWaiting.empty() && c.mWaiting.front().mTimeStamp <= ack->timestamp()) c.mWaiting.pop_front();
        if (ack->backgood()) return;
        ++c.mCorrections;
        c.mPos = {ack->serverpos().x(), ack->serverpos().y(), ack->serverpos().z()};
        for (const SimClient::Sent& s : c.mWaiting) c.mPos = Predict(c, c.mPos, s.mTheta, s.mDt);
    }

    // One frame of a client that drives along `theta`.
    void Drive(SimClient& c, float theta) {
        constexpr float dt = 1.0f / 60.0f;
        Receive(c);
        for (auto& [handle, replay] : c.mShown) replay.Step(dt);
        c.mTimeStamp += dt;
        const glm::vec3 free = PushOut(rules::MoveStep(c.mPos, kMoveSpeed, theta, dt), kTankRadius, mWorld.arena.Obstacles(), {});
        c.mPos = Predict(c, c.mPos, theta, dt);
        c.mPushedMoves += glm::length(free - c.mPos) > 1e-4f;
        c.mWaiting.push_back({c.mTimeStamp, dt, theta});
        mUplink.emplace_back(c.mUp.DeliveryAt(mNow), c.mSession, Move(c.mTimeStamp, c.mPos, kMoveSpeed, theta));
    }

    // Runs for `seconds`; `steer` picks each client's heading for its frame.
    template <typename Steer>
    void Run(double seconds, Steer steer) {
        const double end = mNow + seconds;
        for (; mNow < end; mNow += 0.001) {
            while (!mUplink.empty() && std::get<0>(mUplink.front()) <= mNow) {
                mWorld.Send(std::get<1>(mUplink.front()), std::get<2>(mUplink.front()));
                mUplink.pop_front();
            }
            // The uplink is one queue for all clients, but each client's own order is kept.
            std::stable_sort(mUplink.begin(), mUplink.end(),
                             [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
            if (mNow >= mNextTick) {
                mWorld.lobby.Tick(kTickSeconds);
                mNextTick += kTickSeconds;
            }
            for (SimClient& c : mClients) {
                for (GSProto::SCMessage& m : mWorld.out.Of(c.mSession)) c.mInbox.emplace_back(c.mDown.DeliveryAt(mNow), std::move(m));
                mWorld.out.Of(c.mSession).clear();
                if (mNow >= c.mNextFrame) {
                    c.mNextFrame += 1.0 / 60.0;
                    Drive(c, steer(c));
                }
            }
        }
    }

    float Toward(const SimClient& c, glm::vec3 target) const {
        return std::atan2(target.z - c.mPos.z, target.x - c.mPos.x);
    }
};

int Corrections(const ContactSim& sim) {
    int n = 0;
    for (const SimClient& c : sim.mClients) n += c.mCorrections;
    return n;
}

int PushedMoves(const ContactSim& sim) {
    int n = 0;
    for (const SimClient& c : sim.mClients) n += c.mPushedMoves;
    return n;
}

TEST(Contact, TwoPlayersPushingEachOtherAtLatencyAreNotCorrected) {
    struct Case {
        const char* name;
        double rttMs, jitterMs;
    };
    for (const Case& k : {Case{"0 ms", 0, 0}, Case{"150 +- 45 ms", 150, 45}, Case{"300 +- 90 ms", 300, 90}}) {
        ContactSim sim({.mSpawnProtectionSeconds = 1e9}, 16);
        sim.Join(1, k.rttMs, k.jitterMs);
        sim.Join(2, k.rttMs, k.jitterMs).mOrder = PushOrder::TanksFirst;
        double t = 0.0;
        // Each drives at the other as it sees it, swerving a little, so they
        // slide round each other as well as push head on.
        sim.Run(60.0, [&](const SimClient& c) {
            t += 1.0 / 120.0;
            const SimClient& other = sim.mClients[c.mSession == 1 ? 1 : 0];
            const auto seen = c.mShown.find(other.mHandle);
            if (seen == c.mShown.end()) return 0.0f;
            const glm::vec3 target = seen->second.mShown;
            return sim.Toward(c, target) + 0.6f * std::sin(static_cast<float>(t) * (c.mSession == 1 ? 0.7f : 1.1f));
        });
        EXPECT_GT(PushedMoves(sim), 4000) << k.name;  // of 7,200 moves in all
        EXPECT_LE(Corrections(sim), 1) << k.name;
    }
}

TEST(Contact, DrivingThatBrushesBotsIsNotCorrected) {
    for (const double rttMs : {0.0, 150.0, 300.0}) {
        ContactSim sim({.mBots = 4, .mSpawnProtectionSeconds = 1e9}, 18);
        sim.Join(1, rttMs, rttMs * 0.3).mOrder = PushOrder::TanksFirst;  // the bots were there first
        double t = 0.0;
        // At the nearest bot as shown, swerving so that most contacts glance off.
        sim.Run(60.0, [&](const SimClient& c) {
            t += 1.0 / 60.0;
            glm::vec3 target = c.mPos;
            float nearest = std::numeric_limits<float>::max();
            for (const auto& [handle, replay] : c.mShown) {
                if (glm::length(replay.mShown - c.mPos) < nearest) {
                    nearest = glm::length(replay.mShown - c.mPos);
                    target = replay.mShown;
                }
            }
            return sim.Toward(c, target) + 0.9f * std::sin(static_cast<float>(t) * 0.9f);
        });
        EXPECT_GT(PushedMoves(sim), 200) << rttMs << " ms";
        EXPECT_LE(Corrections(sim), 1) << rttMs << " ms";
    }
}

}  // namespace
}  // namespace servertest

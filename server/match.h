#pragma once

// One match: up to ten tanks in the arena, their bullets and the match clock.
//
// Time is passed in: Tick(dt) advances the world by dt seconds (the server
// calls it every LOGIC_FRAMETIME), and everything that depends on time
// (shell refill, revive delays, the move-time bank, the match clock) reads
// the match's own clock. Moves and revive requests are handled as they
// arrive; their effects on other players go out with the next tick.

#include "gsproto.pb.h"
#include "server/arena.h"
#include "server/bot.h"
#include "server/outbox.h"
#include "server/player.h"
#include "server/view_history.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace server {

struct MatchConfig {
    int mMaxPlayers = kMaxPlayersPerMatch;
    int mBots = 0;               // bots fill the match up to this many tanks
    double mMatchSeconds = 180;  // length of one match
    bool mBotsHuntHumans = false;  // bots aim only at human players
    BotSkill mBotSkill = BotSkill::Normal;
    double mSpawnProtectionSeconds = kSpawnProtectionSeconds;  // after joining and after each revive
    // How long a player whose connection went keeps its tank, its score and
    // its place, waiting for it to join again.
    double mAwayGraceSeconds = 30;
};

// Entity handles, unique over tanks and bullets of every match.
class HandleSource {
public:
    int32_t Next();

private:
    int32_t mNext = 1;
};

struct Bullet {
    int32_t mHandle = 0;
    int32_t mOwner = 0;
    glm::vec3 mPos{0.0f};
    float mHeading = 0.0f;
    double mAge = 0.0;
    // Its line (rules/shell_rule.h): where it left the gun, how far along
    // it is, and the next point of the line it meets things at.
    glm::vec3 mMuzzle{0.0f};
    float mDistance = 0.0f;
    int mNextSample = 1;
    double mTime = 0.0;  // the match time mPos is for
    // How far in the past its shooter was shown the other tanks: the shell
    // meets them where they were shown then. 0: where they are.
    float mViewDelay = 0.0f;
    int32_t mTarget = -1;  // ended already (0: on no tank), before its first tick
};

// When a shot leaves the gun and how its shooter saw the battle then.
struct ShotSight {
    double mAt = 0.0;         // match time the shot is taken at
    float mLead = 0.0f;       // seconds the shell has flown by then
    float mViewDelay = 0.0f;  // see Bullet::mViewDelay
};

class Match {
public:
    Match(int id, const Arena& arena, Outbox& outbox, HandleSource& handles, const MatchConfig& config,
          uint32_t seed);
    ~Match();
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    int Id() const { return mId; }
    double Now() const { return mNow; }
    double TimeLeft() const { return mTimeLeft; }
    const Arena& GetArena() const { return mArena; }
    const std::vector<std::unique_ptr<Player>>& Players() const { return mPlayers; }
    const std::vector<Bullet>& Bullets() const { return mBullets; }
    int ConnectedCount() const;
    // Players whose connection went and who may still come back.
    int AwayCount() const;
    // The match has ended (every player got its result); it sends nothing more.
    bool Finished() const { return mFinished; }
    // Whether a joining player fits (a bot gives up its place when the match is full).
    bool HasRoom() const;

    Player* Find(int32_t handle);
    Player* FindByUUID(const std::string& uuid);

    // Adds bots until the match holds its configured number of tanks,
    // keeping `reserve` places free.
    void FillWithBots(int reserve = 0);
    // A new player: placed at a free spawn point and announced to the
    // others. The join reply is the caller's (SendJoinReply).
    Player& AddHuman(SessionId session, const std::string& uuid, const std::string& name);
    // A returning player takes over its tank from another connection.
    void Attach(Player& player, SessionId session);
    // The player's connection is gone: its tank (alive or dead) and its
    // score wait for it for mAwayGraceSeconds, then the tank goes the way a
    // destroyed tank goes (the protocol cannot tell the others it left).
    void Detach(SessionId session);
    void SendJoinReply(Player& player);

    // sinceTick: how long after the last tick the move arrived (seconds).
    void OnMove(Player& player, const GSProto::MoveSave& move, double sinceTick = 0.0);
    void OnReliveRequest(Player& player);
    // replicate: send the tanks' steps that are due (the server does it at
    // the pace it writes to the connections).
    void Tick(double dt, bool replicate = true);

    // Moves a tank the way a client move does and returns where it ends.
    glm::vec3 Simulate(const Player& player, float speed, float theta, float duration) const;

private:
    void ApplyStep(Player& player, float speed, float theta, float shootTheta, float duration);
    void RefillShells(Player& player) const;
    void TryFire(Player& player, const ShotSight& sight);
    // How the client that sent `move` saw the shot it fires, arriving at `at`.
    static ShotSight SightOf(const GSProto::MoveSave& move, double at);
    // Flies the shell on to match time `to`; the tank it met (0: something
    // else), or -1 while it flies on.
    int32_t FlyShell(Bullet& b, double to) const;
    void SendAck(Player& player, float timeStamp, bool good);
    void UpdateBots(double dt);
    void UpdateBullets();
    void Kill(Player& victim, int32_t killer, int reliveTime);
    void MarkDead(Player& victim, int32_t killer, int reliveTime);
    void AnnounceDeath(Player& victim, int32_t killer, int reliveTime);
    void Revive(Player& player);
    void SpawnAt(Player& player, const std::vector<glm::vec3>& taken);
    void Finish();
    void ExpireAway();
    void Remove(int32_t handle);
    void FlushRemovals();
    void FlushSteps();
    void FlushBullets(std::vector<GSProto::BulletHitInfo>& hits);

    void Broadcast(GSProto::SCMessage& message, int32_t except = 0);
    void SendTo(Player& player, GSProto::SCMessage& message);
    void FillPlayerBase(const Player& player, GSProto::PlayerBase& out, bool withUUID) const;
    void FillAppear(const Player& player, GSProto::PlayerAppear& out) const;
    void FillBullet(const Bullet& bullet, GSProto::BulletBaseInfo& out) const;
    std::vector<glm::vec3> OtherTanks(const Player& player) const;
    int FreeColor() const;

    int mId;
    const Arena& mArena;
    Outbox& mOutbox;
    HandleSource& mHandles;
    MatchConfig mConfig;
    std::mt19937 mRng;
    double mNow = 0.0;
    double mTimeLeft;
    int mBotSerial = 0;
    std::vector<std::unique_ptr<Player>> mPlayers;
    std::vector<Bullet> mBullets;
    std::vector<int32_t> mRemovals;
    // What the players were shown of the tanks (contact, shells).
    ViewHistory mView;
    bool mFinished = false;
};

}  // namespace server

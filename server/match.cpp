/*
 * Runs one match: applies the moves and shots of its players, flies the shells, keeps health and
 * scores, and sends the results to the connected clients through the outbox. OnMove works between
 * ticks: it applies and acknowledges a client's move at once and queues it as a pending step for
 * the others. Tick then advances the clock, revives tanks, lets the bots act, sends the due steps,
 * flies the shells and drops expired players, in that order. mView is told what was sent before
 * the shells ask it where a shooter saw a tank. Removals are queued, so that loops over mPlayers
 * stay valid until FlushRemovals.
 */
#include "server/match.h"

#include "engine/core/log.h"
#include "rules/push_out_rule.h"
#include "rules/rank_rule.h"
#include "rules/shell_rule.h"
#include "server/bot.h"
#include "server/collision.h"
#include "server/move_ack.h"
#include "server/push_as_seen.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace server {

using engine::Log;

namespace {

constexpr std::string_view kTag = "match";
// Entries per list message, so that every payload stays under the limit.
constexpr int kListChunk = 150;
// The longest replicated move made of several steps.
constexpr float kMergedStepSeconds = 0.1f;

void SetVec(GSProto::PBVector3* out, const glm::vec3& v) {
    out->set_x(v.x);
    out->set_y(v.y);
    out->set_z(v.z);
}

// Rounds up, so a countdown reaches 0 only when the time is over: 4.2 gives 5, and -3 gives 0. The
// small subtraction absorbs rounding errors, so 5.0000001 gives 5 and not 6.
int WholeSeconds(double seconds) { return std::max(0, static_cast<int>(std::ceil(seconds - 1e-6))); }

// A NaN compares false, so a NaN speed is near neither target and OnMove rejects the move.
bool Near(float value, float target) { return std::abs(value - target) <= kSpeedTolerance; }

// How far a move may land from the server's result through the rounding of
// its time stamp alone (a float sum of frame times), with room for the
// rounding of the position itself.
float ClockSlack(float timeStamp, float speed) {
    // The gap to the next float is the precision of the stamp, and it grows with the stamp. At
    // 1000 s it is about 0.00006 s, so at a speed of 5 the slack is about 0.0003 plus the fixed
    // 0.0001.
    const float ulp = std::nextafter(timeStamp, std::numeric_limits<float>::infinity()) - timeStamp;
    return speed * ulp + 1e-4f;
}

}  // namespace

// Tanks and shells draw from the same source, so a handle names one or the other. The wrap goes to
// 1 to avoid signed overflow and to skip 0, which marks an ended shell or a hit on no tank.
int32_t HandleSource::Next() {
    const int32_t h = mNext;
    mNext = mNext == std::numeric_limits<int32_t>::max() ? 1 : mNext + 1;
    return h;
}

Match::Match(int id, const Arena& arena, Outbox& outbox, HandleSource& handles, const MatchConfig& config,
             uint32_t seed)
    : mId(id), mArena(arena), mOutbox(outbox), mHandles(handles), mConfig(config), mRng(seed),
      mTimeLeft(config.mMatchSeconds), mView(kViewHistorySeconds) {}

Match::~Match() = default;

int Match::ConnectedCount() const {
    return static_cast<int>(std::count_if(mPlayers.begin(), mPlayers.end(), [](const auto& p) { return p->IsConnected(); }));
}

int Match::AwayCount() const {
    return static_cast<int>(std::count_if(mPlayers.begin(), mPlayers.end(), [](const auto& p) { return p->IsAway(); }));
}

// A bot counts as room because AddHuman evicts one from a full match. AddHuman does not turn a
// player away when there is no bot to evict, so ask here first.
bool Match::HasRoom() const {
    if (static_cast<int>(mPlayers.size()) < mConfig.mMaxPlayers) return true;
    return std::any_of(mPlayers.begin(), mPlayers.end(), [](const auto& p) { return p->mIsBot; });
}

// Returns null once a tank is gone. Shells outlive their shooters, so callers that look up a
// killer or a victim have to expect that.
Player* Match::Find(int32_t handle) {
    for (auto& p : mPlayers) {
        if (p->mHandle == handle) return p.get();
    }
    return nullptr;
}

Player* Match::FindByUUID(const std::string& uuid) {
    for (auto& p : mPlayers) {
        if (!p->mIsBot && p->mUserUUID == uuid) return p.get();
    }
    return nullptr;
}

// Takes the lowest color no player holds. When all of them are held, color 1 is shared. The new
// player is not yet in mPlayers when this is called, so its own color does not count.
int Match::FreeColor() const {
    for (int c = 1; c <= kMaxPlayersPerMatch; ++c) {
        if (std::none_of(mPlayers.begin(), mPlayers.end(), [c](const auto& p) { return p->mColorID == c; })) return c;
    }
    return 1;
}

// Dead tanks are left out, so they neither block a move nor influence the choice of a start.
std::vector<glm::vec3> Match::OtherTanks(const Player& player) const {
    std::vector<glm::vec3> tanks;
    for (const auto& p : mPlayers) {
        if (p.get() != &player && p->mAlive) tanks.push_back(p->mPos);
    }
    return tanks;
}

void Match::SpawnAt(Player& player, const std::vector<glm::vec3>& taken) {
    // The start farthest from every tank; ties go to a random one.
    const auto& starts = mArena.SpawnPoints();
    std::vector<size_t> order(starts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), mRng);
    // The arena must have at least one spawn point, or there is no front element to read.
    size_t best = order.front();
    float bestDistance = -1.0f;
    for (size_t i : order) {
        float nearest = std::numeric_limits<float>::max();
        for (const glm::vec3& t : taken) nearest = std::min(nearest, glm::length(t - starts[i].mPos));
        // The margin turns nearly equal distances into ties, which the first start in shuffled
        // order wins: 20.0005 does not replace 20.0, but 20.1 does. Without other tanks every
        // start has the same huge distance, so the choice is random.
        if (nearest > bestDistance + 1e-3f) {
            bestDistance = nearest;
            best = i;
        }
    }
    player.mPos = starts[best].mPos;
    player.mRotation = starts[best].mHeading;
    player.mShootRotation = starts[best].mHeading;
    // FlyShell later asks mView where this tank was shown, so a jump to a new start has to be
    // reported there too.
    mView.Placed(player.mHandle, mNow, player.mPos);
}

// The target counts humans as well as bots. With mBots 6, mMaxPlayers 8 and reserve 1, bots are
// added until the match has 5 players; a target of zero or less adds none.
void Match::FillWithBots(int reserve) {
    const int target = std::min(mConfig.mBots, mConfig.mMaxPlayers) - reserve;
    while (static_cast<int>(mPlayers.size()) < target) {
        auto bot = std::make_unique<Player>();
        bot->mHandle = mHandles.Next();
        bot->mIsBot = true;
        bot->mNickName = "Bot " + std::to_string(++mBotSerial);
        bot->mColorID = FreeColor();
        bot->mBrain = std::make_unique<BotBrain>(static_cast<uint32_t>(mRng()), mConfig.mBotsHuntHumans, mConfig.mBotSkill);
        std::vector<glm::vec3> taken;
        for (const auto& p : mPlayers) {
            if (p->mAlive) taken.push_back(p->mPos);
        }
        SpawnAt(*bot, taken);
        Player& added = *bot;
        mPlayers.push_back(std::move(bot));
        GSProto::SCMessage msg;
        msg.set_icmd(GSProto::CMD_PLAYER_APPEAR);
        FillAppear(added, *msg.mutable_scappear()->add_szplayerlist());
        Broadcast(msg, added.mHandle);
    }
}

Player& Match::AddHuman(SessionId session, const std::string& uuid, const std::string& name) {
    if (static_cast<int>(mPlayers.size()) >= mConfig.mMaxPlayers) {
        // Full of bots: one makes way. There is no leave message, so it goes
        // the way a destroyed tank goes, without coming back.
        for (auto it = mPlayers.rbegin(); it != mPlayers.rend(); ++it) {
            // The search runs from the back, so the bot added last goes first.
            if ((*it)->mIsBot) {
                Player& bot = **it;
                // Naming the bot as its own killer with a relive time of 0 makes MarkDead leave
                // the scores alone. A bot that is already dead has had its death announced and
                // gets no second one.
                if (bot.mAlive) Kill(bot, bot.mHandle, 0);
                Remove(bot.mHandle);
                // Flushed at once instead of at the end of the tick, so that the bot's color and
                // place are free for the newcomer. This invalidates the iterator and the bot
                // reference, hence the break.
                FlushRemovals();
                break;
            }
        }
    }
    auto player = std::make_unique<Player>();
    player->mHandle = mHandles.Next();
    player->mUserUUID = uuid;
    player->mNickName = name.empty() ? "Player " + std::to_string(player->mHandle) : name;
    player->mSession = session;
    player->mColorID = FreeColor();
    SpawnAt(*player, OtherTanks(*player));
    player->mProtectedUntil = mNow + mConfig.mSpawnProtectionSeconds;
    player->mMoveClockStart = mNow;
    player->mNextShellAt = mNow + kShellRefillSeconds;
    // The join reply leaves out dead tanks. They are remembered here so that Revive can introduce
    // them to this client before it reports them alive.
    for (const auto& p : mPlayers) {
        if (!p->mAlive) player->mUnknownTanks.insert(p->mHandle);
    }
    Player& added = *player;
    mPlayers.push_back(std::move(player));
    GSProto::SCMessage msg;
    msg.set_icmd(GSProto::CMD_PLAYER_APPEAR);
    FillAppear(added, *msg.mutable_scappear()->add_szplayerlist());
    // The newcomer is skipped: it learns about its own tank from SendJoinReply.
    Broadcast(msg, added.mHandle);
    Log::Info(kTag, "match {}: {} joined as tank {}", mId, added.mNickName, added.mHandle);
    return added;
}

// Gives a kept tank to a new connection. Place, health and score stay as they are; what belongs to
// the connection, such as the move clock, the flood counters and the list of unknown tanks, starts
// afresh.
void Match::Attach(Player& player, SessionId session) {
    player.mSession = session;
    // A new client starts its move clock again.
    player.mLastTimeStamp = 0.0f;
    player.mMoveClockStart = mNow;
    player.mClaimedMoveTime = 0.0;
    // The new client's tank starts full, its ammunition timer from now.
    player.mShells = kMaxShells;
    player.mNextShellAt = mNow + kShellRefillSeconds;
    player.mMoveTokens = kMoveBurst;
    player.mFloodedMoves = 0;
    player.mUnknownTanks.clear();
    for (const auto& p : mPlayers) {
        if (!p->mAlive && p.get() != &player) player.mUnknownTanks.insert(p->mHandle);
    }
    Log::Info(kTag, "match {}: {} is back on tank {}", mId, player.mNickName, player.mHandle);
}

// The tank stays in the match and can still be hit. mAwaySince starts the grace time after which
// ExpireAway removes it, unless Attach gives it a session again.
void Match::Detach(SessionId session) {
    for (auto& p : mPlayers) {
        if (p->mSession != session) continue;
        p->mSession = kNoSession;
        p->mAwaySince = mNow;
        Log::Info(kTag, "match {}: {} left (tank {}); kept for {} s", mId, p->mNickName, p->mHandle,
                  mConfig.mAwayGraceSeconds);
        break;
    }
}

void Match::ExpireAway() {
    for (auto& p : mPlayers) {
        if (!p->IsAway() || mNow - p->mAwaySince < mConfig.mAwayGraceSeconds) continue;
        Log::Info(kTag, "match {}: {} did not come back; tank {} removed", mId, p->mNickName, p->mHandle);
        // A death by its own hand with relive time 0 takes the tank off the clients' screens
        // without touching the scores. Remove only queues the handle, so the loop over mPlayers
        // stays valid; Tick flushes the queue right after.
        if (p->mAlive) Kill(*p, p->mHandle, 0);
        Remove(p->mHandle);
    }
}

// withUUID must be false for a message that goes to other players, because the user id is what
// gives a client its tank back.
void Match::FillPlayerBase(const Player& p, GSProto::PlayerBase& out, bool withUUID) const {
    out.set_struseruuid(withUUID ? p.mUserUUID : std::string());
    out.set_entityhandle(p.mHandle);
    out.set_strnickname(p.mNickName);
    SetVec(out.mutable_pos(), p.mPos);
    out.set_rotation(p.mRotation);
    out.set_ihp(p.mAlive ? p.mHP : 0);
    out.set_imaxhp(kMaxHP);
    out.set_shootrotation(p.mShootRotation);
    out.set_killcount(p.mKillCount);
    out.set_deathcount(p.mDeathCount);
    out.set_colorid(p.mColorID);
    out.set_gamelefttime(WholeSeconds(mTimeLeft));
    // Set for dead tanks only. If the delay were 5 s, a tank that died at 100 would report 3 at
    // time 102.3, as the 2.7 s left are rounded up.
    if (!p.mAlive) out.set_relivetime(WholeSeconds(p.mDeathTime + kReliveDelaySeconds - mNow));
}

void Match::FillAppear(const Player& p, GSProto::PlayerAppear& out) const {
    out.set_objecthandle(p.mHandle);
    out.set_strnickname(p.mNickName);
    SetVec(out.mutable_pos(), p.mPos);
    out.set_rotation(p.mRotation);
    out.set_ihp(p.mAlive ? p.mHP : 0);
    out.set_imaxhp(kMaxHP);
    out.set_shootrotation(p.mShootRotation);
    out.set_killcount(p.mKillCount);
    out.set_deathcount(p.mDeathCount);
    out.set_colorid(p.mColorID);
}

void Match::FillBullet(const Bullet& b, GSProto::BulletBaseInfo& out) const {
    out.set_bullethandle(b.mHandle);
    SetVec(out.mutable_pos(), b.mPos);
    out.set_rotation(b.mHeading);
    out.set_speed(kBulletSpeed);
    // Left unset for a shell that meets tanks where they are now.
    if (b.mViewDelay > 0.0f) out.set_viewdelay(b.mViewDelay);
}

void Match::SendJoinReply(Player& player) {
    GSProto::SCMessage msg;
    msg.set_icmd(GSProto::CMD_FAST_JOINGAME);
    auto* reply = msg.mutable_scfastjoingame();
    reply->set_iresult(GSProto::enCommonResult_OK);
    FillPlayerBase(player, *reply->mutable_playerinfo(), true);
    for (const auto& p : mPlayers) {
        // Dead tanks are announced when they come back: a listed tank would show alive.
        if (p.get() != &player && p->mAlive) FillAppear(*p, *reply->add_otherplayerlist());
    }
    for (const Bullet& b : mBullets) FillBullet(b, *reply->add_szbulletlist());
    *reply->mutable_gamescene() = mArena.Scene();
    // An empty frame means that the message could not be encoded, here because of its size. The
    // reply is then cut down and encoded again until it fits.
    Frame frame = EncodeFrame(msg);
    if (!frame) {
        // Too big for one payload: the arena is not read by the client, bullets are short-lived.
        reply->clear_gamescene();
        frame = EncodeFrame(msg);
        // Drops the last listed shells one by one. The tank list is not cut, so if it is too big
        // on its own the reply is not sent.
        while (!frame && reply->szbulletlist_size() > 0) {
            reply->mutable_szbulletlist()->RemoveLast();
            frame = EncodeFrame(msg);
        }
        Log::Warning(kTag, "match {}: join reply trimmed to fit one frame", mId);
    }
    if (frame) mOutbox.Send(player.mSession, frame, FrameKind::Normal);
}

// Works out where a step would end without changing the player. The tank goes the whole way in a
// straight line and is then pushed out of obstacles and living tanks. Contact is resolved at the
// end point, not along the way, which is why the length of a step matters.
glm::vec3 Match::Simulate(const Player& player, float speed, float theta, float duration) const {
    const glm::vec3 moved = player.mPos + MoveDirection(theta) * (speed * duration);
    const std::vector<glm::vec3> tanks = OtherTanks(player);
    return PushOut(moved, kTankRadius, mArena.Obstacles(), tanks);
}

void Match::ApplyStep(Player& player, float speed, float theta, float shootTheta, float duration) {
    player.mPos = Simulate(player, speed, theta, duration);
    // Moves carry angles with the opposite sign to the stored rotations: a theta of 0.5 is kept as
    // -0.5. The sign is turned here, so the tank and its queued step agree.
    player.mRotation = -theta;
    player.mShootRotation = -shootTheta;
    // OnMove amends this newest entry through back(), adding the client's time and any adjusted
    // position, so nothing may be queued in between.
    player.mPendingSteps.push_back({player.mPos, player.mRotation, player.mShootRotation, duration});
}

void Match::SendAck(Player& player, float timeStamp, bool good) {
    if (!player.IsConnected()) return;
    MoveAck ack;
    ack.mGood = good;
    ack.mTimeStamp = timeStamp;
    // A good move is confirmed by its stamp alone. A bad one carries the server's position and
    // rotation for the client to go back to, so mPos must be final before the call.
    if (!good) {
        ack.mServerPos = player.mPos;
        ack.mServerRotation = player.mRotation;
    }
    mOutbox.Send(player.mSession, EncodeMoveAck(ack), FrameKind::Ack);
}

void Match::OnMove(Player& player, const GSProto::MoveSave& move, double sinceTick) {
    // Each move costs one token, and Tick refills them at kMoveRateLimit up to kMoveBurst. Without
    // a token the move is skipped and gets no acknowledgement. mFloodedMoves counts skips in a
    // row: the first one is logged, and at kMaxFloodedMoves the connection is dropped.
    if (player.mMoveTokens < 1.0) {
        if (player.mFloodedMoves++ == 0) Log::Warning(kTag, "match {}: {} floods moves; skipping", mId, player.mNickName);
        if (player.mFloodedMoves >= kMaxFloodedMoves) mOutbox.Drop(player.mSession, "move flood");
        return;
    }
    player.mMoveTokens -= 1.0;
    player.mFloodedMoves = 0;

    const float ts = move.timestamp();
    const float duration = ts - player.mLastTimeStamp;
    // The clock follows the client's even for moves that are not applied, so
    // the next move's duration is its own frame time.
    if (std::isfinite(ts) && ts > player.mLastTimeStamp) player.mLastTimeStamp = ts;

    if (!player.mAlive) {
        if (!player.mReportedDeadMove) {
            player.mReportedDeadMove = true;
            Log::Info(kTag, "match {}: skipping moves of dead tank {}", mId, player.mHandle);
        }
        return;
    }

    // Unclaimed time counts only so far back.
    const double elapsed = mNow - player.mMoveClockStart;
    // Limits how much unused time a client can save up. With a credit of 1 s, 10 s elapsed and 7 s
    // claimed, the start moves to 8 s ago, which leaves 1 s to claim instead of 3.
    if (elapsed - player.mClaimedMoveTime > kMaxMoveTimeCredit) {
        player.mMoveClockStart = mNow - player.mClaimedMoveTime - kMaxMoveTimeCredit;
    }
    const double claimed = player.mClaimedMoveTime + duration;

    const float speed = move.speed();
    const char* impossible = nullptr;
    // The first failing check gives the reason. The duration test is written as a negation so that
    // a NaN fails it, and the finite test catches an infinite stamp, whose duration would count as
    // positive.
    if (!std::isfinite(ts) || !(duration > 0.0f)) impossible = "time stamp not after the previous move";
    else if (duration > kMaxMoveSeconds) impossible = "move too long";
    else if (claimed > mNow - player.mMoveClockStart + kMoveTimeTolerance + 1e-4) impossible = "moves faster than real time";
    else if (!Near(speed, 0.0f) && !Near(speed, kMoveSpeed)) impossible = "impossible speed";
    else if (!std::isfinite(move.rotation()) || !std::isfinite(move.shootrotation())) impossible = "bad angle";
    // A rejected move claims no time, moves nothing and fires no shell, but its stamp may already
    // have advanced mLastTimeStamp.
    if (impossible) {
        Log::Debug(kTag, "match {}: move of tank {} rejected: {}", mId, player.mHandle, impossible);
        SendAck(player, ts, false);
        return;
    }

    player.mClaimedMoveTime = claimed;
    // The speed is snapped to one of the two exact values, so a small deviation within the
    // tolerance cannot add up to extra distance.
    const float appliedSpeed = Near(speed, 0.0f) ? 0.0f : kMoveSpeed;
    const glm::vec3 from = player.mPos;
    ApplyStep(player, appliedSpeed, move.rotation(), move.shootrotation(), duration);
    // FlushSteps asks the pacer with this stamp when the step is due. The Observe call pairs the
    // same stamp with the moment of arrival; mNow stands still between ticks, hence sinceTick.
    player.mPendingSteps.back().mClientTime = ts;
    player.mPacer.Observe(mNow + sinceTick, ts);
    bool good = false;
    // A move without a result position stays not good, so its answer carries the server's
    // position.
    if (move.has_resultpos()) {
        const glm::vec3 result{move.resultpos().x(), move.resultpos().y(), move.resultpos().z()};
        float off = glm::length(result - player.mPos);
        // Written so that a NaN anywhere fails the check.
        good = off <= kPositionTolerance;
        // Near enough is not enough in contact: what is left over would
        // carry into the next push and add up.
        if (!(off <= kExactResult)) {
            // If the result already passed, the alternative is held to the present distance, so it
            // has to be at least as close. Otherwise, also when the distance is NaN, the normal
            // tolerance is the limit.
            const float within = good ? off : kPositionTolerance;
            if (const std::optional<glm::vec3> seen =
                    ResolvePushAsSeen(mView, mArena.Obstacles(), mPlayers, player, from, appliedSpeed,
                                      move.rotation(), duration, result, within)) {
                player.mPos = *seen;
                player.mPendingSteps.back().mPos = *seen;
                off = glm::length(result - player.mPos);
                good = true;
            }
        }
        // The duration is a difference of float time stamps, so it is the
        // client's frame time only to within the stamps' precision, which
        // coarsens as the move clock grows. An accepted result draws the
        // server's position toward it by that much, or the rounding adds up
        // over a long game (also on top of a small difference of another kind).
        if (good && off > 0.0f) {
            // With a distance of 0.002 and a slack of 0.0004 the tank moves a fifth of the way to
            // the client's result. If the slack covers the whole distance, the result is copied,
            // so no rounding remainder is left. The queued step follows, so the other clients get
            // the same place.
            const float pull = std::min(off, ClockSlack(ts, appliedSpeed));
            player.mPos += (result - player.mPos) * (pull / off);
            if (pull == off) player.mPos = result;
            player.mPendingSteps.back().mPos = player.mPos;
        }
        if (!good) Log::Debug(kTag, "match {}: move {} of tank {} corrected, {} off", mId, ts, player.mHandle, off);
    }
    SendAck(player, ts, good);
    // Firing comes last, because the muzzle is worked out from the settled position and the gun
    // angle this move has just set.
    if (move.bfire()) TryFire(player, SightOf(move, mNow + sinceTick));
}

// The timer keeps its beat while the tank is full or dead. With a refill of 2 s and beats at 10,
// 12 and 14, a full tank that fires at 11.5 has the shell back at 12. The loop catches up when one
// tick spans several beats.
void Match::RefillShells(Player& player) const {
    while (mNow + kShellTimerLead >= player.mNextShellAt) {
        if (player.mAlive && player.mShells < kMaxShells) ++player.mShells;
        player.mNextShellAt += kShellRefillSeconds;
    }
}

// Turns the delays a client reports into the timing of its shot. A ping of 0.1 s and a view delay
// of 0.08 s give a lead of 0.05 s and a total view delay of 0.13 s. Without a positive view delay
// the result is 0, and the shell meets tanks at their present places.
ShotSight Match::SightOf(const GSProto::MoveSave& move, double at) {
    auto seconds = [](float v) {
        // Anything a client sends: NaN and the like count as nothing.
        return std::isfinite(v) ? std::clamp(v, 0.0f, static_cast<float>(kMaxShotLagSeconds)) : 0.0f;
    };
    // Non-finite values are zeroed before the sum, or a bad ping would also wipe out a good view
    // delay. The sum itself may still overflow, which the check in the lambda catches.
    const float oneWay = std::isfinite(move.pingtime()) ? move.pingtime() * 0.5f : 0.0f;
    const float viewDelay = std::isfinite(move.viewdelay()) ? move.viewdelay() : 0.0f;
    // The others' places reached the client a downlink trip after they
    // were sent; the shell meets them at that same moment of its flight.
    return ShotSight{.mAt = at, .mLead = seconds(oneWay), .mViewDelay = viewDelay > 0.0f ? seconds(oneWay + viewDelay) : 0.0f};
}

void Match::TryFire(Player& player, const ShotSight& sight) {
    // Counts refills due since the last tick before the magazine is checked.
    RefillShells(player);
    if (player.mShells < 1) {
        Log::Debug(kTag, "match {}: tank {} fired without a shell", mId, player.mHandle);
        return;
    }
    --player.mShells;
    // A protected tank that fires gives up its protection.
    player.mProtectedUntil = 0.0;
    Bullet b;
    b.mHandle = mHandles.Next();
    b.mOwner = player.mHandle;
    b.mHeading = player.mShootRotation;
    b.mMuzzle = rules::Muzzle(player.mPos, b.mHeading);
    b.mPos = b.mMuzzle;
    // It left the gun its lead ago and is where its shooter sees it now.
    b.mTime = sight.mAt - sight.mLead;
    b.mViewDelay = sight.mViewDelay;
    // Flies the lead in one go. A hit on the way is kept in mTarget and settled by UpdateBullets,
    // so clients hear of the shell before they hear of its end.
    b.mTarget = FlyShell(b, sight.mAt);
    if (sight.mLead > 0.0f || sight.mViewDelay > 0.0f) {
        Log::Debug(kTag, "match {}: shell {} of tank {} starts {:.3f} s on, meets tanks as shown {:.3f} s before", mId,
                   b.mHandle, player.mHandle, sight.mLead, sight.mViewDelay);
    }
    mBullets.push_back(b);
    GSProto::SCMessage msg;
    msg.set_icmd(GSProto::CMD_BULLET_APPEAR);
    FillBullet(b, *msg.mutable_scbulletappear()->add_szbulletlist());
    Broadcast(msg);
}

// A request that comes too early is remembered, and Tick carries it out when the delay is over.
// Without a request, Tick revives the tank after kReliveGraceSeconds.
void Match::OnReliveRequest(Player& player) {
    if (player.mAlive) return;
    if (mNow - player.mDeathTime >= kReliveDelaySeconds) Revive(player);
    else player.mReliveRequested = true;  // honoured as soon as the delay is over
}

// UpdateBullets uses the two halves separately: it marks the victim at the hit, but announces the
// death after the hit messages.
void Match::Kill(Player& victim, int32_t killer, int reliveTime) {
    MarkDead(victim, killer, reliveTime);
    AnnounceDeath(victim, killer, reliveTime);
}

void Match::MarkDead(Player& victim, int32_t killer, int reliveTime) {
    victim.mAlive = false;
    victim.mHP = 0;
    victim.mDeathTime = mNow;
    victim.mReliveRequested = false;
    victim.mReportedDeadMove = false;
    // Steps not yet sent are dropped, so the tank does not move on the clients' screens after its
    // death.
    victim.mPendingSteps.clear();
    // A tank that is its own killer with relive time 0 is being removed, which is not scored. Its
    // own handle with a positive time would count a death but no kill; another killer counts both,
    // if it is still in the match.
    if (killer != victim.mHandle || reliveTime > 0) ++victim.mDeathCount;
    if (killer != victim.mHandle) {
        if (Player* k = Find(killer)) ++k->mKillCount;
    }
}

void Match::AnnounceDeath(Player& victim, int32_t killer, int reliveTime) {
    GSProto::SCMessage msg;
    msg.set_icmd(GSProto::CMD_DEATH);
    auto* death = msg.mutable_scdeath();
    death->set_entityhandle(victim.mHandle);
    death->set_killerhandle(killer);
    death->set_irelivetime(reliveTime);
    Broadcast(msg);
}

void Match::Revive(Player& player) {
    SpawnAt(player, OtherTanks(player));
    player.mAlive = true;
    player.mProtectedUntil = mNow + mConfig.mSpawnProtectionSeconds;
    player.mHP = kMaxHP;
    player.mShells = kMaxShells;
    player.mReliveRequested = false;
    player.mPendingSteps.clear();
    player.mPacer.Reset();
    for (auto& p : mPlayers) {
        // erase returns how many entries it removed, so the introduction goes once to each client
        // whose join reply lacked this tank. It has to precede the relive message, which speaks of
        // a tank the client should know.
        if (p->IsConnected() && p->mUnknownTanks.erase(player.mHandle) > 0) {
            GSProto::SCMessage appear;
            appear.set_icmd(GSProto::CMD_PLAYER_APPEAR);
            FillAppear(player, *appear.mutable_scappear()->add_szplayerlist());
            SendTo(*p, appear);
        }
    }
    GSProto::SCMessage msg;
    msg.set_icmd(GSProto::CMD_RELIVE);
    // The user id is the player's key to its tank: only its owner sees it.
    FillPlayerBase(player, *msg.mutable_screlive()->mutable_playerinfo(), false);
    Broadcast(msg, player.mHandle);
    if (player.IsConnected()) {
        // The same message is reused, and the id goes in after the broadcast has encoded it
        // without one.
        msg.mutable_screlive()->mutable_playerinfo()->set_struseruuid(player.mUserUUID);
        SendTo(player, msg);
    }
}

// Queues a handle once, however often it is asked for; the player stays in mPlayers until
// FlushRemovals.
void Match::Remove(int32_t handle) {
    if (std::find(mRemovals.begin(), mRemovals.end(), handle) == mRemovals.end()) mRemovals.push_back(handle);
}

// Destroys the queued players, so call it outside loops over mPlayers and keep no reference to
// them. Their handles also leave the unknown lists, as these tanks will not come back.
void Match::FlushRemovals() {
    for (int32_t h : mRemovals) {
        std::erase_if(mPlayers, [h](const auto& p) { return p->mHandle == h; });
        for (auto& p : mPlayers) p->mUnknownTanks.erase(h);
    }
    mRemovals.clear();
}

void Match::Tick(double dt, bool replicate) {
    if (mFinished) return;
    mNow += dt;
    mTimeLeft -= dt;
    for (auto& p : mPlayers) {
        p->mMoveTokens = std::min(kMoveBurst, p->mMoveTokens + dt * kMoveRateLimit);
        RefillShells(*p);
        // A dead tank whose owner is away stays dead until the owner returns or ExpireAway removes
        // it.
        if (!p->mAlive && !p->IsAway()) {
            const double dead = mNow - p->mDeathTime;
            if ((p->mReliveRequested && dead >= kReliveDelaySeconds) || dead >= kReliveGraceSeconds) Revive(*p);
        }
    }
    UpdateBots(dt);
    // Without replication the steps stay queued and go out with a later tick.
    if (replicate) FlushSteps();
    // Comes after the bots have moved and the steps were sent, and before UpdateBullets, which
    // looks up past places in mView.
    mView.RecordTick(mNow, mPlayers);
    UpdateBullets();
    ExpireAway();
    FlushRemovals();
    // Checked last, so hits of the final tick still count in the results. The small margin absorbs
    // the rounding of many subtracted tick lengths.
    if (mTimeLeft <= 1e-6) Finish();
}

// Bots go through the same ApplyStep, TryFire and OnReliveRequest as humans, but skip the checks
// and the acknowledgement of OnMove. One step covers the whole tick.
void Match::UpdateBots(double dt) {
    for (size_t i = 0; i < mPlayers.size(); ++i) {
        Player& bot = *mPlayers[i];
        if (!bot.mIsBot || !bot.mBrain) continue;
        const BotIntent intent = bot.mBrain->Think(bot, mPlayers, mArena, mNow);
        if (!bot.mAlive) {
            if (intent.mRelive) OnReliveRequest(bot);
            continue;
        }
        ApplyStep(bot, intent.mMove ? kMoveSpeed : 0.0f, intent.mTheta, intent.mShootTheta, static_cast<float>(dt));
        // A bot's shot leaves at the start of the tick it thought in.
        if (intent.mFire) TryFire(bot, ShotSight{.mAt = mNow - dt});
    }
}

void Match::FlushSteps() {
    GSProto::SCMessage msg;
    msg.set_icmd(GSProto::CMD_REPLICATE_MOVE);
    auto* list = msg.mutable_screplicatemove();
    auto add = [&](const Player& p, const ReplicatedStep& s) {
        // Records what the clients are being sent, since shells with a view delay are tested
        // against that and not against the tank's present place.
        mView.Sent(p.mHandle, mNow, s.mPos);
        auto* item = list->add_szmovelist();
        item->set_entityhandle(p.mHandle);
        item->set_deltatime(s.mDeltaTime);
        SetVec(item->mutable_pos(), s.mPos);
        item->set_rotation(s.mRotation);
        item->set_shootrotation(s.mShootRotation);
        // A full list goes out at once and the same message is filled again; the rest follows
        // after the loop.
        if (list->szmovelist_size() == kListChunk) {
            Broadcast(msg);
            list->clear_szmovelist();
        }
    };
    for (auto& p : mPlayers) {
        std::vector<ReplicatedStep>& steps = p->mPendingSteps;
        // Counts from the front and stops at the first step that is not due, so steps go out in
        // order.
        size_t due = 0;
        while (due < steps.size() && p->mPacer.DueAt(steps[due].mClientTime) <= mNow + 1e-9) ++due;
        // The due steps go out as one straight move: every queued move counts
        // toward the receiving replay's catch-up, and it would show them all
        // at once anyway. A long stretch (moves held up on the way in) stays
        // in pieces that keep its turns.
        std::optional<ReplicatedStep> merged;
        // A merged move keeps the last step's position and angles and the sum of the durations.
        // Three steps of 0.04 s become one of 0.08 s and one of 0.04 s, as 0.12 s would pass the
        // limit. A single step over the limit goes out alone.
        for (size_t i = 0; i < due; ++i) {
            const float total = merged ? merged->mDeltaTime + steps[i].mDeltaTime : steps[i].mDeltaTime;
            if (merged && total > kMergedStepSeconds) {
                add(*p, *merged);
                merged = steps[i];
            } else {
                merged = steps[i];
                merged->mDeltaTime = total;
            }
        }
        if (merged) add(*p, *merged);
        steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(due));
    }
    if (list->szmovelist_size() > 0) Broadcast(msg);
}

// Flies a shell up to the given time and returns the handle of the tank it hit, 0 if it ended on
// no tank, or -1 if it is still flying. Contact is tested at set distances from the muzzle, not
// once per call, so the length of a tick does not decide which points are tested.
int32_t Match::FlyShell(Bullet& b, double to) const {
    const double span = to - b.mTime;
    // A span of zero or less leaves the shell as it is.
    if (!(span > 0.0)) return -1;
    const float reach = kTankRadius + kBulletRadius;
    const float from = b.mDistance;
    const float until = from + kBulletSpeed * static_cast<float>(span);
    int32_t target = -1;  // -1: still flying; 0: ended on no tank
    // mNextSample survives between calls, so no sample is skipped or repeated. If samples lay at
    // 1, 2 and 3, a flight to 2.5 would test 1 and 2, and the next call would go on with 3.
    for (; target < 0 && rules::ShellSampleDistance(b.mNextSample) <= until; ++b.mNextSample) {
        const float distance = rules::ShellSampleDistance(b.mNextSample);
        b.mPos = rules::ShellPoint(b.mMuzzle, b.mHeading, distance);
        b.mDistance = distance;
        // The moment the shell reaches the sample: from distance 10 at a speed of 20, a sample at
        // 11 is reached 0.05 s after mTime. The view delay is subtracted from this moment to find
        // the place the shooter saw.
        const double at = b.mTime + static_cast<double>(distance - from) / kBulletSpeed;
        for (const auto& p : mPlayers) {
            if (!p->mAlive || p->mHandle == b.mOwner || p->IsProtected(mNow)) continue;
            glm::vec3 tank = p->mPos;
            if (b.mViewDelay > 0.0f) {
                const std::optional<glm::vec3> shown = mView.ShownAt(p->mHandle, at - b.mViewDelay);
                if (!shown) continue;  // not yet there (or gone) as the shooter saw it
                tank = *shown;
            }
            // Height is ignored, and squared distances save a square root. Touching counts as a
            // hit. If two tanks are in reach at the same sample, the one earlier in mPlayers is
            // hit.
            const float dx = tank.x - b.mPos.x, dz = tank.z - b.mPos.z;
            if (dx * dx + dz * dz <= reach * reach) {
                target = p->mHandle;
                break;
            }
        }
        // Leaves before the wall test, so a tank in reach wins over an obstacle at the same
        // sample.
        if (target >= 0) break;
        if (!mArena.Inside(b.mPos, 1.0f) || OverlapsAny(mArena.Obstacles(), b.mPos, kBulletRadius)) target = 0;
    }
    // A shell still flying is placed at the exact end of the span, between samples, for the
    // clients to see. One that ended stays at the sample where it did.
    if (target < 0) {
        b.mDistance = until;
        b.mPos = rules::ShellPoint(b.mMuzzle, b.mHeading, until);
    }
    b.mTime = to;
    b.mAge += span;
    if (target < 0 && b.mAge >= kBulletLifetime) target = 0;
    return target;
}

void Match::UpdateBullets() {
    std::vector<GSProto::BulletHitInfo> hits;
    // Deaths go out after the hits that caused them.
    std::vector<std::pair<int32_t, int32_t>> deaths;  // victim, killer
    for (Bullet& b : mBullets) {
        // A shell that already hit during its lead is not flown again.
        const int32_t target = b.mTarget >= 0 ? b.mTarget : FlyShell(b, mNow);
        if (target < 0) continue;
        GSProto::BulletHitInfo hit;
        hit.set_entityhandle(b.mHandle);
        hit.set_targethandle(target);
        hits.push_back(hit);
        if (target > 0) {
            Player* victim = Find(target);
            Log::Debug(kTag, "match {}: shell {} of tank {} hit tank {}", mId, b.mHandle, b.mOwner, target);
            // Another shell may have killed the victim earlier in this tick. The hit is still
            // reported, but it takes no health and causes no second death.
            if (victim && victim->mAlive) {
                victim->mHP -= kBulletDamage;
                if (victim->mHP <= 0) {
                    MarkDead(*victim, b.mOwner, kReliveDelaySeconds);
                    deaths.emplace_back(victim->mHandle, b.mOwner);
                }
            }
        }
        // The handle was copied into the hit above; 0 tells FlushBullets to erase the shell.
        b.mHandle = 0;  // ended
    }
    FlushBullets(hits);
    for (const auto& [victimHandle, killer] : deaths) {
        Player* victim = Find(victimHandle);
        if (!victim) continue;
        AnnounceDeath(*victim, killer, kReliveDelaySeconds);
    }
}

void Match::FlushBullets(std::vector<GSProto::BulletHitInfo>& hits) {
    // Ended shells go first, so the move messages list just those still flying.
    std::erase_if(mBullets, [](const Bullet& b) { return b.mHandle == 0; });
    GSProto::SCMessage moves;
    moves.set_icmd(GSProto::CMD_BULLET_MOVE);
    for (const Bullet& b : mBullets) {
        FillBullet(b, *moves.mutable_scbulletmove()->add_szbulletlist());
        if (moves.scbulletmove().szbulletlist_size() == kListChunk) {
            Broadcast(moves);
            moves.mutable_scbulletmove()->clear_szbulletlist();
        }
    }
    // Clearing a full list leaves the submessage set, so the size is checked too. Exactly
    // kListChunk shells thus send one message and no empty second one.
    if (moves.has_scbulletmove() && moves.scbulletmove().szbulletlist_size() > 0) Broadcast(moves);
    GSProto::SCMessage ended;
    ended.set_icmd(GSProto::CMD_BULLET_DISAPPEAR);
    for (const auto& hit : hits) {
        *ended.mutable_scbulletdisappear()->add_szhitlist() = hit;
        if (ended.scbulletdisappear().szhitlist_size() == kListChunk) {
            Broadcast(ended);
            ended.mutable_scbulletdisappear()->clear_szhitlist();
        }
    }
    if (ended.has_scbulletdisappear() && ended.scbulletdisappear().szhitlist_size() > 0) Broadcast(ended);
}

// Gives each connected player its own rank: one more than the number of players, bots included,
// with a better score. Equal scores share a rank, so two leaders are both 1 and the next player is
// 3.
void Match::Finish() {
    for (auto& p : mPlayers) {
        if (!p->IsConnected()) continue;
        int rank = 1;
        for (const auto& o : mPlayers) {
            if (rules::CompareScores(o->mKillCount, o->mDeathCount, p->mKillCount, p->mDeathCount) < 0) ++rank;
        }
        GSProto::SCMessage msg;
        msg.set_icmd(GSProto::CMD_GAME_FINISH);
        auto* result = msg.mutable_scgameresult()->mutable_result();
        result->set_irank(rank);
        result->set_ikillcount(p->mKillCount);
        result->set_ideathcount(p->mDeathCount);
        SendTo(*p, msg);
    }
    // One result ends the match: its players start a new one by joining.
    mFinished = true;
    Log::Info(kTag, "match {}: finished", mId);
}

// Encodes the message when the first receiver is found and sends that one frame to all of them;
// with no receiver nothing is encoded. If encoding fails, nobody gets the message.
void Match::Broadcast(GSProto::SCMessage& message, int32_t except) {
    Frame frame;
    for (auto& p : mPlayers) {
        if (!p->IsConnected() || p->mHandle == except) continue;
        if (!frame) frame = EncodeFrame(message);
        if (!frame) {
            Log::Error(kTag, "match {}: cannot encode command {}", mId, message.icmd());
            return;
        }
        mOutbox.Send(p->mSession, frame, FrameKind::Normal);
    }
}

void Match::SendTo(Player& player, GSProto::SCMessage& message) {
    if (!player.IsConnected()) return;
    if (Frame frame = EncodeFrame(message)) mOutbox.Send(player.mSession, frame, FrameKind::Normal);
}

}  // namespace server

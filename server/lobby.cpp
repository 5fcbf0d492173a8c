/*
 * Maps sessions to tanks in matches: it decodes each client's frames, answers the simple requests
 * itself and hands moves and revivals to the client's match. Joining finds or creates a match, or
 * returns a known user id to the tank it left. Clients hold plain pointers to matches owned by
 * mMatches, so those pointers are cleared before a match is destroyed. Tick advances the matches,
 * then removes the finished and empty ones and ages the issued ids.
 */
#include "server/lobby.h"

#include "engine/core/log.h"
#include "proto/proto_codec.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>

namespace server {

using engine::Log;

namespace {

constexpr std::string_view kTag = "lobby";

// Keeps a nickname to a sane length without cutting a UTF-8 sequence, and
// without control characters.
std::string CleanNickName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        // The bytes are unsigned here, so those of multi-byte UTF-8 characters, 0x80 and up, are
        // kept.
        if (c < 0x20 || c == 0x7f) continue;
        out.push_back(static_cast<char>(c));
    }
    if (out.size() > static_cast<size_t>(kMaxNickNameBytes)) {
        // out[cut] is the first byte to go. If it continues a character, cut moves back to that
        // character's lead byte, so a three-byte character with one byte inside the limit is
        // dropped whole.
        size_t cut = kMaxNickNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

}  // namespace

Lobby::Lobby(const Arena& arena, Outbox& outbox, const LobbyConfig& config)
    : mArena(arena), mOutbox(outbox), mConfig(config), mSeedCounter(config.mSeed) {}

Lobby::~Lobby() = default;

void Lobby::OnConnect(SessionId session) { mClients[session] = Client{}; }

Match* Lobby::MatchOf(SessionId session) {
    auto it = mClients.find(session);
    return it == mClients.end() ? nullptr : it->second.mMatch;
}

Player* Lobby::PlayerOf(SessionId session) {
    auto it = mClients.find(session);
    if (it == mClients.end() || !it->second.mMatch) return nullptr;
    Player* p = it->second.mMatch->Find(it->second.mHandle);
    // The session must match as well, so a client cannot steer a tank that has since passed to
    // another connection.
    return p && p->mSession == session ? p : nullptr;
}

void Lobby::Strike(SessionId session, Client& client, const std::string& reason) {
    Log::Warning(kTag, "client {}: {}", session, reason);
    // Compared for equality so the drop is requested once, even if more bad frames are handled
    // before the connection closes.
    if (++client.mBadFrames == kMaxBadFrames) mOutbox.Drop(session, "too many bad frames");
}

void Lobby::Reply(SessionId session, GSProto::SCMessage& message) {
    if (Frame frame = EncodeFrame(message)) mOutbox.Send(session, frame, FrameKind::Reply);
}

void Lobby::OnFrame(SessionId session, std::span<const uint8_t> payload, double sinceTick) {
    auto it = mClients.find(session);
    if (it == mClients.end()) return;
    Client& client = it->second;
    // The message object is reused for every frame, so nothing may keep a reference into it after
    // this call.
    GSProto::CSMessage& msg = mFrame;
    std::string error;
    if (!proto::Decode(payload, msg, &error)) {
        Strike(session, client, "undecodable payload|" + error);
        return;
    }
    switch (msg.icmd()) {
        case GSProto::CMD_PING: {
            GSProto::SCMessage echo;
            echo.set_icmd(GSProto::CMD_PING);
            Reply(session, echo);
            return;
        }
        case GSProto::CMD_GET_RSLIST: {
            GSProto::SCMessage list;
            list.set_icmd(GSProto::CMD_GET_RSLIST);
            for (const std::string& address : mConfig.mServerList) list.mutable_scrslist()->add_sziplist(address);
            Reply(session, list);
            return;
        }
        case GSProto::CMD_FAST_JOINGAME:
            if (!msg.has_fastjoingame()) return Strike(session, client, "join without a body");
            OnJoin(session, client, msg.fastjoingame());
            return;
        case GSProto::CMD_MOVE: {
            Player* player = PlayerOf(session);
            // Moves may still be on their way when a match ends. They are ignored without a
            // strike, while a move from a client that never joined counts as a bad frame.
            if (!player && client.mFinished) return;
            if (!player) return Strike(session, client, "move before join");
            for (const auto& move : msg.move().szmovelist()) client.mMatch->OnMove(*player, move, sinceTick);
            return;
        }
        case GSProto::CMD_RELIVE: {
            Player* player = PlayerOf(session);
            if (!player && client.mFinished) return;
            if (!player) return Strike(session, client, "revive request before join");
            client.mMatch->OnReliveRequest(*player);
            return;
        }
        default:
            Strike(session, client, "unknown command|" + std::to_string(msg.icmd()));
            return;
    }
}

std::string Lobby::NewUserId() {
    static thread_local boost::uuids::random_generator generator;
    std::string id = boost::uuids::to_string(generator());
    // Only ids recorded here are honoured when a client presents one on joining; the time lets
    // ForgetIdleIds expire them.
    mIssuedIds.emplace(id, mClock);
    return id;
}

Match& Lobby::MatchWithRoom() {
    // A free place first, then a place a bot gives up, then a new match.
    for (auto& m : mMatches) {
        if (static_cast<int>(m->Players().size()) < mConfig.mMatch.mMaxPlayers) return *m;
    }
    for (auto& m : mMatches) {
        if (m->HasRoom()) return *m;
    }
    // The counter starts at the configured seed, so the same seed gives the same sequence of match
    // seeds. The multiplier spreads consecutive counts over the 32-bit range.
    const uint32_t seed = static_cast<uint32_t>(mSeedCounter++ * 2654435761u);
    mMatches.push_back(std::make_unique<Match>(mNextMatchId++, mArena, mOutbox, mHandles, mConfig.mMatch, seed));
    Match& match = *mMatches.back();
    match.FillWithBots(1);
    Log::Info(kTag, "match {} started", match.Id());
    return match;
}

void Lobby::OnJoin(SessionId session, Client& client, const GSProto::CMD_FAST_JOINGAME_CS& request) {
    // A new join ends the grace for late frames: from here a move without a tank is a strike
    // again.
    client.mFinished = false;
    if (Player* current = PlayerOf(session)) {
        // A repeated join on the same connection gets the current state again.
        client.mMatch->SendJoinReply(*current);
        return;
    }
    const std::string& uuid = request.struseruuid();
    // A known id whose tank is in no match falls through to the ordinary join below and keeps its
    // id.
    if (!uuid.empty() && IsIssued(uuid)) {
        for (auto& m : mMatches) {
            Player* player = m->FindByUUID(uuid);
            if (!player) continue;
            // A returning player takes its tank back, from another connection if need be.
            if (player->IsConnected()) {
                auto old = mClients.find(player->mSession);
                // Clearing the old client's entry makes its later OnDisconnect find no match, so
                // it cannot detach the tank from the new connection. This and the drop come before
                // Attach, while mSession still names the old connection.
                if (old != mClients.end()) old->second = Client{};
                mOutbox.Drop(player->mSession, "replaced by a new connection");
            }
            m->Attach(*player, session);
            client.mMatch = m.get();
            client.mHandle = player->mHandle;
            client.mJoined = true;
            m->SendJoinReply(*player);
            return;
        }
    }
    const std::string id = !uuid.empty() && IsIssued(uuid) ? uuid : NewUserId();
    // Restarts the id's idle time, which matters for a returning id; a new one was stamped just
    // now.
    mIssuedIds[id] = mClock;
    const std::string name = CleanNickName(request.strname());
    Match& match = MatchWithRoom();
    Player& player = match.AddHuman(session, id, name);
    client.mMatch = &match;
    client.mHandle = player.mHandle;
    client.mJoined = true;
    match.SendJoinReply(player);
}

void Lobby::OnDisconnect(SessionId session) {
    auto it = mClients.find(session);
    if (it == mClients.end()) return;
    // A client whose match finished or whose tank was taken over has nothing to detach.
    if (it->second.mMatch && PlayerOf(session)) it->second.mMatch->Detach(session);
    // The entry and its match pointer go before DropEmptyMatches, which may destroy that match.
    mClients.erase(it);
    DropEmptyMatches();
}

void Lobby::DropEmptyMatches() {
    // A match stays while someone plays in it or may still come back to it.
    std::erase_if(mMatches, [](const std::unique_ptr<Match>& m) {
        if (m->ConnectedCount() > 0 || m->AwayCount() > 0) return false;
        Log::Info(kTag, "match {} closed: nobody left", m->Id());
        return true;
    });
}

void Lobby::CloseFinishedMatches() {
    // Clients let go of the match before it is destroyed below, or their pointers would dangle.
    // mJoined stays set, so the join timeout does not drop a client between two matches.
    for (auto& [session, client] : mClients) {
        if (client.mMatch && client.mMatch->Finished()) {
            client.mMatch = nullptr;
            client.mHandle = 0;
            client.mFinished = true;
        }
    }
    std::erase_if(mMatches, [](const std::unique_ptr<Match>& m) {
        if (!m->Finished()) return false;
        Log::Info(kTag, "match {} closed: finished", m->Id());
        return true;
    });
}

void Lobby::Tick(double dt, bool replicate) {
    // Matches are removed only after all have ticked, so the list does not change during this
    // loop.
    for (auto& m : mMatches) m->Tick(dt, replicate);
    CloseFinishedMatches();
    DropEmptyMatches();
    // This clock is the sum of the tick steps, so ids age with the world and also under manual
    // time.
    mClock += dt;
    if (mClock >= mNextIdSweep) {
        // Sweeping ten times per memory span means an idle id is forgotten after between 1 and
        // about 1.1 spans.
        mNextIdSweep = mClock + kIdMemorySeconds / 10;
        ForgetIdleIds();
    }
}

// Stays true after a match ends; a client replaced by another connection loses it with its cleared
// entry.
bool Lobby::HasJoined(SessionId session) const {
    auto it = mClients.find(session);
    return it != mClients.end() && it->second.mJoined;
}

void Lobby::ForgetIdleIds() {
    for (const auto& m : mMatches) {
        for (const auto& player : m->Players()) {
            // Ids still in a match are stamped before the erase below, so a long match cannot
            // outlast its players' ids. Players whose id was not issued here are passed over.
            if (auto it = mIssuedIds.find(player->mUserUUID); it != mIssuedIds.end()) it->second = mClock;
        }
    }
    std::erase_if(mIssuedIds, [this](const auto& entry) { return mClock - entry.second > kIdMemorySeconds; });
}

}  // namespace server

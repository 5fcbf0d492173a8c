/*
 * Gives the server tests their arenas, their recording outbox, their client messages and a client
 * on a real socket. The outbox decodes each frame as it is sent and files it under its session, so
 * tests look at messages and not bytes. In the client, Receive takes whole frames from the reader
 * and calls Fill when it needs more bytes; WaitFor and WaitForCmd are built on Receive, while
 * WaitClosed drives Fill itself. Only Fill sets mClosed, so a close is noticed by reading and not
 * by a failed send.
 */
#include "test_support.h"

#include "engine/core/log.h"
#include "proto/proto_codec.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <stdexcept>

namespace servertest {

using namespace server;

namespace asio = boost::asio;

// Throws the parser's error text, so a test never goes on without an arena.
Arena SmallArena() {
    std::string error;
    auto arena = Arena::FromText(kSmallArena, error);
    if (!arena) throw std::runtime_error(error);
    return std::move(*arena);
}

Arena ShippedArena() {
    std::string error;
    auto arena = Arena::FromFile(TB_ARENA_FILE, error);
    if (!arena) throw std::runtime_error(error);
    return std::move(*arena);
}

void RecordingOutbox::Send(SessionId session, const Frame& frame, FrameKind kind) {
    GSProto::SCMessage msg;
    const auto* bytes = reinterpret_cast<const unsigned char*>(frame->data());
    // The frame starts with two bytes of length; Decode wants only the payload after them.
    if (!proto::Decode(std::span<const unsigned char>(bytes + 2, frame->size() - 2), msg)) {
        throw std::runtime_error("server sent an undecodable frame");
    }
    // One total over all sessions, which Clear leaves as it is.
    if (kind == FrameKind::Ack) ++mAcks;
    mMessages[session].push_back(std::move(msg));
}

void RecordingOutbox::Drop(SessionId session, std::string_view reason) { mDropped[session] = std::string(reason); }

std::vector<GSProto::SCMessage> RecordingOutbox::Take(SessionId session, int cmd) {
    std::vector<GSProto::SCMessage> out, rest;
    // The conditional picks the target list, so taken and remaining messages both keep their order
    // of arrival. A second Take of the same command returns only what came in between.
    for (auto& m : mMessages[session]) (m.icmd() == cmd ? out : rest).push_back(std::move(m));
    mMessages[session] = std::move(rest);
    return out;
}

int RecordingOutbox::Count(SessionId session, int cmd) {
    int n = 0;
    for (const auto& m : mMessages[session]) n += m.icmd() == cmd;
    return n;
}

GSProto::CSMessage Join(const std::string& name, const std::string& uuid) {
    GSProto::CSMessage msg;
    msg.set_icmd(GSProto::CMD_FAST_JOINGAME);
    msg.mutable_fastjoingame()->set_strname(name);
    msg.mutable_fastjoingame()->set_struseruuid(uuid);
    return msg;
}

GSProto::CSMessage Bodiless(int cmd) {
    GSProto::CSMessage msg;
    msg.set_icmd(cmd);
    return msg;
}

// The message carries a list of moves; this one holds a single entry.
GSProto::CSMessage Move(float timeStamp, glm::vec3 resultPos, float speed, float theta, bool fire, float shootTheta) {
    GSProto::CSMessage msg;
    msg.set_icmd(GSProto::CMD_MOVE);
    auto* m = msg.mutable_move()->add_szmovelist();
    m->set_timestamp(timeStamp);
    m->mutable_resultpos()->set_x(resultPos.x);
    m->mutable_resultpos()->set_y(resultPos.y);
    m->mutable_resultpos()->set_z(resultPos.z);
    m->set_speed(speed);
    m->set_rotation(theta);
    m->set_bfire(fire);
    m->set_shootrotation(shootTheta);
    return msg;
}

std::string Payload(GSProto::CSMessage& message) {
    std::string out;
    if (!proto::Encode(message, out)) throw std::runtime_error("cannot encode");
    return out;
}

TestClient::TestClient(uint16_t port, int receiveBuffer) : mSocket(mIo), mReader(kMaxPayloadBytes) {
    mSocket.open(asio::ip::tcp::v4());
    // Set before connecting, because TCP settles its window scaling in the handshake and a size
    // set later may not have its full effect.
    if (receiveBuffer > 0) mSocket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
    mSocket.connect({asio::ip::make_address("127.0.0.1"), port});
    // Small frames leave at once instead of waiting to be merged with later ones.
    mSocket.set_option(asio::ip::tcp::no_delay(true));
}

bool TestClient::Send(GSProto::CSMessage& message) {
    Frame frame = EncodeClientFrame(message);
    // False covers both a message that gave no frame and a failed write.
    return frame && SendRaw(*frame);
}

bool TestClient::SendRaw(const std::string& bytes) {
    boost::system::error_code ec;
    asio::write(mSocket, asio::buffer(bytes), ec);
    return !ec;
}

// Makes one read, ending at the deadline at the latest, and tells whether bytes came in. They may
// be part of a frame or several frames, so callers go back to the reader afterwards.
bool TestClient::Fill(std::chrono::steady_clock::time_point deadline) {
    std::array<uint8_t, 8192> buffer;
    bool got = false;
    mSocket.async_read_some(asio::buffer(buffer), [&](boost::system::error_code ec, size_t n) {
        if (ec) {
            // A wait that timed out cancels the read; the connection is still up.
            if (ec != asio::error::operation_aborted) mClosed = true;
            return;
        }
        mReader.Append(std::span<const uint8_t>(buffer.data(), n));
        got = true;
    });
    // The context stops when it runs out of work, as it does after each finished read; without a
    // restart the next run would return at once.
    mIo.restart();
    mIo.run_until(deadline);
    // Still not stopped means that the deadline passed with the read pending. The handler refers
    // to the local buffer and flag, so the read is cancelled and its handler run to the end before
    // they go out of scope.
    if (!mIo.stopped()) {
        mSocket.cancel();
        mIo.restart();
        mIo.run();
    }
    return got;
}

std::optional<GSProto::SCMessage> TestClient::Receive(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::span<const uint8_t> payload;
        // The reader is asked before the clock and mClosed, so frames that already arrived are
        // still returned after a close or with a timeout of zero.
        const auto r = mReader.Next(payload);
        if (r == FrameReader::Result::Malformed) throw std::runtime_error("server sent a malformed frame");
        if (r == FrameReader::Result::Frame) {
            GSProto::SCMessage msg;
            if (!proto::Decode(payload, msg)) throw std::runtime_error("server sent an undecodable payload");
            return msg;
        }
        if (mClosed || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        Fill(deadline);
    }
}

std::optional<GSProto::SCMessage> TestClient::WaitFor(const std::function<bool(const GSProto::SCMessage&)>& match,
                                                      std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Each Receive gets only the time that is left, so a stream of unwanted messages cannot
        // stretch the wait. The cast rounds down: 0.8 ms left counts as 0 and ends it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        auto msg = Receive(left);
        if (!msg) return std::nullopt;
        if (match(*msg)) return msg;
        mSeen.push_back(std::move(*msg));
    }
}

std::optional<GSProto::SCMessage> TestClient::WaitForCmd(int cmd, std::chrono::milliseconds timeout) {
    return WaitFor([cmd](const GSProto::SCMessage& m) { return m.icmd() == cmd; }, timeout);
}

bool TestClient::WaitClosed(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!mClosed && std::chrono::steady_clock::now() < deadline) {
        // Discard whatever still arrives.
        std::span<const uint8_t> payload;
        // Frames dropped here do not reach mSeen, and a malformed one just ends this inner loop
        // where Receive would throw.
        while (mReader.Next(payload) == FrameReader::Result::Frame) {
        }
        Fill(deadline);
    }
    return mClosed;
}

}  // namespace servertest

namespace {
// Info lines of every join and match would drown the test output.
struct QuietLog : ::testing::Environment {
    void SetUp() override { engine::Log::SetLevel(engine::LogLevel::Warning); }
};
// The initialiser registers the environment before main runs, and GoogleTest then owns and deletes
// it. The variable exists only to make that call happen.
[[maybe_unused]] ::testing::Environment* const gQuietLog = ::testing::AddGlobalTestEnvironment(new QuietLog);
}  // namespace

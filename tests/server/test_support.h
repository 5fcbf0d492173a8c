#pragma once

// Shared pieces of the server tests: a small open arena, a recording
// outbox, message builders and a blocking protocol client with timeouts.

#include "gsproto.pb.h"
#include "server/collision.h"

#include <glm/geometric.hpp>
#include "server/arena.h"
#include "server/frame.h"
#include "server/outbox.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace servertest {

using namespace server;

// 40 x 40 ground, one box at (0, 1, 10), two starts on the x axis facing each other.
const char* const kSmallArena = R"(
szSceneItemList { iSceneItemType: 1 pos { x: 0 y: -0.5 z: 0 } rotation: 0 iShapeType: 1 boxShape { x: 40 y: 1 z: 40 } }
szSceneItemList { iSceneItemType: 2 pos { x: 0 y: 1 z: 10 } rotation: 0 iShapeType: 1 boxShape { x: 4 y: 2 z: 2 } }
szSceneItemList { iSceneItemType: 3 pos { x: -5 y: 0 z: 0 } rotation: 0 }
szSceneItemList { iSceneItemType: 3 pos { x: 5 y: 0 z: 0 } rotation: 3.1415927 }
)";

Arena SmallArena();
Arena ShippedArena();

// Keeps every frame per session, decoded.
class RecordingOutbox final : public Outbox {
public:
    void Send(SessionId session, const Frame& frame, FrameKind kind) override;
    void Drop(SessionId session, std::string_view reason) override;

    std::vector<GSProto::SCMessage>& Of(SessionId session) { return mMessages[session]; }
    std::vector<GSProto::SCMessage> Take(SessionId session, int cmd);
    int Count(SessionId session, int cmd);
    void Clear() { mMessages.clear(); }

    std::map<SessionId, std::vector<GSProto::SCMessage>> mMessages;
    std::map<SessionId, std::string> mDropped;
    int mAcks = 0;
};

GSProto::CSMessage Join(const std::string& name, const std::string& uuid = "");
GSProto::CSMessage Bodiless(int cmd);
GSProto::CSMessage Move(float timeStamp, glm::vec3 resultPos, float speed, float theta, bool fire = false,
                        float shootTheta = 0.0f);
std::string Payload(GSProto::CSMessage& message);
inline std::string FrameBytesOf(std::string_view payload) { return FrameBytes(payload); }

// A protocol client over a real socket; every wait has a deadline.
class TestClient {
public:
    explicit TestClient(uint16_t port, int receiveBuffer = 0);
    bool Send(GSProto::CSMessage& message);
    bool SendRaw(const std::string& bytes);
    // The next message, or nothing when none arrives in time or the server closed.
    std::optional<GSProto::SCMessage> Receive(std::chrono::milliseconds timeout);
    // Skips messages until one satisfies `match`; every skipped one goes to `seen`.
    std::optional<GSProto::SCMessage> WaitFor(const std::function<bool(const GSProto::SCMessage&)>& match,
                                              std::chrono::milliseconds timeout);
    std::optional<GSProto::SCMessage> WaitForCmd(int cmd, std::chrono::milliseconds timeout);
    // True when the server closes the connection within the timeout.
    bool WaitClosed(std::chrono::milliseconds timeout);
    bool Closed() const { return mClosed; }

    std::vector<GSProto::SCMessage> mSeen;

private:
    bool Fill(std::chrono::steady_clock::time_point deadline);

    boost::asio::io_context mIo;
    boost::asio::ip::tcp::socket mSocket;
    FrameReader mReader;
    bool mClosed = false;
};

}  // namespace servertest

/*
 * Builds and splits the frames of the TCP stream: two bytes of length, high byte first and
 * counting themselves, then the payload. FrameReader collects bytes as they arrive, and Next gives
 * out whole payloads as views into its buffer, valid only until the next Append.
 */
#include "server/frame.h"

#include "proto/proto_codec.h"
#include "server/game_rules.h"

#include <cstring>

namespace server {

namespace {

// Encoded straight into the frame that is shared: one allocation, no copy.
Frame Encode(google::protobuf::Message& message, size_t maxPayload) {
    proto::NormalizeDefaults(message);
    if (!message.IsInitialized()) return nullptr;
    // Also caches the sizes that the serialization below relies on, so the message must not change
    // in between.
    const size_t size = message.ByteSizeLong();
    if (size > maxPayload) return nullptr;
    // A payload of 300 bytes gives 302, sent as 0x01 0x2E.
    const size_t total = size + 2;
    auto frame = std::make_shared<std::string>(total, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(frame->data());
    bytes[0] = static_cast<uint8_t>((total >> 8) & 0xff);
    bytes[1] = static_cast<uint8_t>(total & 0xff);
    message.SerializeWithCachedSizesToArray(bytes + 2);
    return frame;
}

}  // namespace

std::string FrameBytes(std::string_view payload) {
    const size_t total = payload.size() + 2;
    std::string frame;
    frame.reserve(total);
    frame.push_back(static_cast<char>((total >> 8) & 0xff));
    frame.push_back(static_cast<char>(total & 0xff));
    frame.append(payload);
    return frame;
}

Frame EncodeFrame(GSProto::SCMessage& message) { return Encode(message, static_cast<size_t>(kMaxPayloadBytes)); }

Frame EncodeClientFrame(GSProto::CSMessage& message) {
    return Encode(message, static_cast<size_t>(kMaxPayloadBytes - 2));
}

FrameReader::FrameReader(size_t maxPayload) : mMaxPayload(maxPayload) {}

void FrameReader::Append(std::span<const uint8_t> bytes) {
    if (mRead > 0 && mRead == mBuffer.size()) {
        mBuffer.clear();
        mRead = 0;
    } else if (mRead > 4096 && mRead * 2 > mBuffer.size()) {
        // Moves the unread rest only when it is smaller than what is dropped: with 5000 of 8000
        // bytes read, 3000 move; with 5000 of 12000, nothing does.
        mBuffer.erase(mBuffer.begin(), mBuffer.begin() + static_cast<std::ptrdiff_t>(mRead));
        mRead = 0;
    }
    mBuffer.insert(mBuffer.end(), bytes.begin(), bytes.end());
}

FrameReader::Result FrameReader::Next(std::span<const uint8_t>& payload) {
    if (Buffered() < 2) return Result::NeedMore;
    const uint8_t* p = mBuffer.data() + mRead;
    // Read as a signed 16-bit value: lengths from 32768 up are negative.
    const int length = static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
    // Checked before the payload is complete, so a bad length shows after two bytes. Length 2 is a
    // valid empty payload.
    if (length < 2 || static_cast<size_t>(length - 2) > mMaxPayload) return Result::Malformed;
    if (Buffered() < static_cast<size_t>(length)) return Result::NeedMore;
    payload = std::span<const uint8_t>(p + 2, static_cast<size_t>(length - 2));
    mRead += static_cast<size_t>(length);
    return Result::Frame;
}

}  // namespace server

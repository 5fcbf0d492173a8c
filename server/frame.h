#pragma once

// Frames on the wire: a 16-bit big-endian length that counts the whole frame,
// its own two bytes included, then one protobuf record.

#include "gsproto.pb.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace server {

// A whole encoded frame, shared by every connection it goes to.
using Frame = std::shared_ptr<const std::string>;

// Encodes a server message into a frame; empty when the record cannot be
// encoded or its payload exceeds the limit the client accepts.
Frame EncodeFrame(GSProto::SCMessage& message);
// Client side of the same format, for tests and the load tool.
Frame EncodeClientFrame(GSProto::CSMessage& message);
// Frames an already encoded payload (no limit checks); for tests that send
// raw bytes.
std::string FrameBytes(std::string_view payload);

// Cuts frames out of a byte stream.
class FrameReader {
public:
    enum class Result { Frame, NeedMore, Malformed };

    explicit FrameReader(size_t maxPayload);
    void Append(std::span<const uint8_t> bytes);
    // Frame: `payload` holds the next frame's payload (valid until the next
    // call). Malformed: the length field is below 2 or above the limit; the
    // stream cannot be trusted any further.
    Result Next(std::span<const uint8_t>& payload);
    size_t Buffered() const { return mBuffer.size() - mRead; }

private:
    size_t mMaxPayload;
    std::vector<uint8_t> mBuffer;
    size_t mRead = 0;
};

}  // namespace server

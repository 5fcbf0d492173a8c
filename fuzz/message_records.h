#pragma once

// A fuzz input as a run of server messages: records of one control byte, a
// 2-byte big-endian length and that many bytes of one encoded SCMessage
// (the last one cut short where the input ends), at most 32 of them. What
// the control byte asks for is the target's own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "gsproto.pb.h"
#include "proto/proto_codec.h"

namespace fuzzsupport {

inline constexpr int kMaxMessageRecords = 32;

// Calls fn(control, message) for each record in order; message is null
// where the record's bytes do not decode.
template <typename Fn>
void ForEachMessageRecord(const uint8_t* data, size_t size, Fn&& fn) {
    size_t at = 0;
    for (int n = 0; n < kMaxMessageRecords && at + 3 <= size; ++n) {
        const uint8_t control = data[at];
        const size_t len = std::min<size_t>((size_t{data[at + 1]} << 8) | data[at + 2], size - at - 3);
        auto msg = std::make_shared<GSProto::SCMessage>();
        if (!proto::Decode(std::span<const unsigned char>(data + at + 3, len), *msg)) msg.reset();
        at += 3 + len;
        fn(control, msg);
    }
}

}  // namespace fuzzsupport

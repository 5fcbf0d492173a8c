#pragma once

// Encoding helpers shared by the client and the development server.
//
// The wire rule is that an optional field is written only when it differs
// from its default. protobuf writes every set optional field, so before
// serialising we clear the ones that hold their default.

#include <google/protobuf/message.h>

#include <memory>
#include <span>
#include <string>

#include "gsproto.pb.h"

namespace proto {

// Clears, recursively, every present optional scalar equal to its declared
// default. Required fields and present sub-records are kept.
void NormalizeDefaults(google::protobuf::Message& message);

// Normalises and serialises into `out` (cleared first). Returns false when
// a required field is missing; nothing is written then.
bool Encode(google::protobuf::Message& message, std::string& out);

// What Decode does with fields of tags the schema does not know. Either way
// readers never see them. Keep is the cheap path: Discard walks the whole
// record by reflection and makes a field container for every sub-record,
// which a record that is read and never written back does not need.
enum class UnknownFields { Discard, Keep };

// Parses `bytes` into `message`. Returns false, with the reason in `error`,
// when the bytes are not a well-formed record or a required field is
// missing.
bool Decode(std::span<const unsigned char> bytes, google::protobuf::Message& message,
            std::string* error = nullptr, UnknownFields unknown = UnknownFields::Keep);

// A nested record that keeps its whole message alive: the aliasing
// constructor shares ownership with `owner`. The record stays mutable.
template <typename T, typename M>
std::shared_ptr<T> Share(const std::shared_ptr<M>& owner, T* nested) {
    return std::shared_ptr<T>(owner, nested);
}

// Routes protobuf's own log output (a failed parse prints to stderr) to
// the given function. Call once at start-up.
using ProtobufLogFn = void (*)(int level, const char* filename, int line, const std::string& text);
void SetProtobufLogHandler(ProtobufLogFn fn);

}  // namespace proto

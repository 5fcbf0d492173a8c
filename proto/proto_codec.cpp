/*
 * Normalises, serialises and parses protobuf messages, and forwards the library's log. Encode
 * clears optional fields holding their defaults, in the caller's message itself, before it checks
 * the required ones and writes. Decode runs the other way, parsing first and checking required
 * fields after. The log hook is one pointer shared by the whole process.
 */
#include "proto/proto_codec.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/logging.h>

#include <limits>

namespace proto {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// f must be singular: these reflection getters abort on a repeated field, so NormalizeDefaults
// handles those first.
bool HoldsDefault(const Message& m, const Reflection& r, const FieldDescriptor& f) {
    switch (f.cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            return r.GetInt32(m, &f) == f.default_value_int32();
        case FieldDescriptor::CPPTYPE_INT64:
            return r.GetInt64(m, &f) == f.default_value_int64();
        case FieldDescriptor::CPPTYPE_UINT32:
            return r.GetUInt32(m, &f) == f.default_value_uint32();
        case FieldDescriptor::CPPTYPE_UINT64:
            return r.GetUInt64(m, &f) == f.default_value_uint64();
        // Compared with ==, so -0.0 counts as the default 0.
        case FieldDescriptor::CPPTYPE_FLOAT:
            return r.GetFloat(m, &f) == f.default_value_float();
        case FieldDescriptor::CPPTYPE_DOUBLE:
            return r.GetDouble(m, &f) == f.default_value_double();
        case FieldDescriptor::CPPTYPE_BOOL:
            return r.GetBool(m, &f) == f.default_value_bool();
        case FieldDescriptor::CPPTYPE_ENUM:
            return r.GetEnumValue(m, &f) == f.default_value_enum()->number();
        case FieldDescriptor::CPPTYPE_STRING:
            return r.GetString(m, &f) == f.default_value_string();
        case FieldDescriptor::CPPTYPE_MESSAGE:
            return false;
    }
    return false;
}

}  // namespace

// Extensions are not among d->field(i), so they stay as set.
void NormalizeDefaults(Message& message) {
    const Reflection* r = message.GetReflection();
    const auto* d = message.GetDescriptor();
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        if (f->is_repeated()) {
            if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                const int n = r->FieldSize(message, f);
                for (int k = 0; k < n; ++k)
                    NormalizeDefaults(*r->MutableRepeatedMessage(&message, f, k));
            }
            // Elements of a repeated scalar stay even when they equal the default: dropping the 0
            // from 5, 0, 7 would shift the 7.
            continue;
        }
        // Must precede MutableMessage, which would create an absent sub-record and so put it on
        // the wire.
        if (!r->HasField(message, f)) continue;
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            NormalizeDefaults(*r->MutableMessage(&message, f));
        } else if (!f->is_required() && HoldsDefault(message, *r, *f)) {
            // Required fields never get here: clearing one would make Encode's IsInitialized check
            // fail.
            r->ClearField(&message, f);
        }
    }
}

bool Encode(Message& message, std::string& out) {
    out.clear();
    NormalizeDefaults(message);
    // On this return the message stays normalised, though nothing was written.
    if (!message.IsInitialized()) return false;
    return message.SerializeToString(&out);
}

bool Decode(std::span<const unsigned char> bytes, Message& message, std::string* error,
            UnknownFields unknown) {
    // The size is tested before the cast, since ParsePartialFromArray takes an int. The partial
    // parse accepts missing required fields, leaving them to the check below, which can name them.
    // After a failure the message may hold part of the record.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
        !message.ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        if (error) *error = "malformed record";
        return false;
    }
    if (!message.IsInitialized()) {
        if (error) *error = "missing required fields: " + message.InitializationErrorString();
        return false;
    }
    if (unknown == UnknownFields::Discard) message.DiscardUnknownFields();
    return true;
}

namespace {
ProtobufLogFn gLogFn = nullptr;

void Trampoline(google::protobuf::LogLevel level, const char* filename, int line,
                const std::string& text) {
    if (gLogFn) gLogFn(static_cast<int>(level), filename, line, text);
}
}  // namespace

void SetProtobufLogHandler(ProtobufLogFn fn) {
    gLogFn = fn;
    // A null fn silences the library; it does not bring back its default output.
    google::protobuf::SetLogHandler(fn ? &Trampoline : nullptr);
}

}  // namespace proto

#pragma once

// The host's tokens, cookies and login values must never reach a log or a
// screen. These helpers write a record for showing with every such member
// masked.

#include <string>
#include <string_view>

#include "framework/json_helper.h"

namespace hostext {

// "sToken", "sCookie", "sGuid", "rvzToken": members that carry a secret.
bool IsSecretMember(std::string_view name);

// "<masked>" for any non-empty secret, "" for an empty one (so a missing
// token still shows as missing).
std::string MaskSecret(std::string_view secret);

// Masks every secret member, at any depth.
void MaskSecrets(framework::Json& j);

// Compact JSON of `record` with its secrets masked.
template <typename T>
std::string ShowRecord(const T& record) {
    framework::Json j;
    framework::JsonWrite(j, record);
    MaskSecrets(j);
    return framework::JsonDump(j);
}

}  // namespace hostext

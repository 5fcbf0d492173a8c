/*
 * Walks a JSON tree in place and swaps the text under four secret-bearing names for a mask;
 * ShowRecord calls it between writing a record and dumping it.
 */
#include "hostext/host_secrets.h"

#include <array>

namespace hostext {

bool IsSecretMember(std::string_view name) {
    static constexpr std::array<std::string_view, 4> kSecrets = {"sToken", "sCookie", "sGuid",
                                                                 "rvzToken"};
    for (auto secret : kSecrets) {
        if (name == secret) return true;
    }
    return false;
}

std::string MaskSecret(std::string_view secret) {
    return secret.empty() ? std::string() : "<masked>";
}

void MaskSecrets(framework::Json& j) {
    if (j.is_object()) {
        for (auto& [name, value] : j.items()) {
            if (IsSecretMember(name) && value.is_string()) {
                // MaskSecret returns a new string, complete before the assignment replaces the
                // text it was read from.
                value = MaskSecret(value.get_ref<const std::string&>());
            } else {
                MaskSecrets(value);
            }
        }
    } else if (j.is_array()) {
        for (auto& element : j) MaskSecrets(element);
    }
}

}  // namespace hostext

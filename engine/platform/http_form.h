#pragma once

// A form for an HTTP post: ordered name/value fields, encoded as
// application/x-www-form-urlencoded (UTF-8, spaces as '+').

#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";

struct HttpFormField {
    std::string name;
    std::string value;
};

class HttpForm {
public:
    void AddField(std::string name, std::string value);
    const std::vector<HttpFormField>& Fields() const { return mFields; }

    // "name=value&name=value", in the order the fields were added. Every byte
    // but the unreserved characters is percent-encoded, spaces as '+'.
    std::string Encode() const;

private:
    std::vector<HttpFormField> mFields;
};

}  // namespace engine

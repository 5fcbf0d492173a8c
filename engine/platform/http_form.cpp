/*
 * Collects form fields and joins them into one URL-encoded body, keeping duplicates and order.
 */
#include "engine/platform/http_form.h"

#include <boost/url/encode.hpp>
#include <boost/url/encoding_opts.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

namespace engine {

void HttpForm::AddField(std::string name, std::string value) {
    mFields.push_back({std::move(name), std::move(value)});
}

std::string HttpForm::Encode() const {
    boost::urls::encoding_opts opts;
    opts.space_as_plus = true;
    std::string body;
    for (const auto& field : mFields) {
        // Every field adds at least '=', so an empty body means this is the first one. The field
        // "a b" with value "1&2" becomes "a+b=1%262".
        if (!body.empty()) body += '&';
        body += boost::urls::encode(field.name, boost::urls::unreserved_chars, opts);
        body += '=';
        body += boost::urls::encode(field.value, boost::urls::unreserved_chars, opts);
    }
    return body;
}

}  // namespace engine

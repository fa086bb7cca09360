/*
 * Extracts a URI's scheme, checking and lower-casing ASCII letters without regard to the locale.
 */
#include "common/uri.h"

namespace common::uri {

namespace {
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string scheme(std::string_view uri) {
    const std::size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 || !letter(uri[0])) return {};
    std::string out;
    out.reserve(colon);
    for (char c : uri.substr(0, colon)) {
        // A slash, query or space before the colon means it belongs to something else: "a/b:c"
        // gives an empty result.
        if (!letter(c) && !digit(c) && c != '+' && c != '-' && c != '.') return {};
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

}  // namespace common::uri

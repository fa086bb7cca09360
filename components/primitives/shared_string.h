#pragma once
// An immutable string shared by reference: copies cost a reference count, so
// ids, labels and titles can be handed to every handler of a frame without
// copying their text. Compared and hashed by value.

#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "ui/app/quoted.h"

namespace nuvo_component {

class SharedString {
public:
    SharedString() = default;
    SharedString(std::string s) : text_(std::make_shared<const std::string>(std::move(s))) {}  // NOLINT: converts
    SharedString(std::string_view s) : SharedString(std::string(s)) {}                         // NOLINT: converts
    SharedString(const char* s) : SharedString(std::string(s)) {}                              // NOLINT: converts
    SharedString(std::shared_ptr<const std::string> s) : text_(std::move(s)) {}                // NOLINT: converts

    const std::string& str() const { return text_ ? *text_ : blank(); }
    std::string_view view() const { return str(); }
    operator std::string_view() const { return view(); }  // NOLINT: reads as text
    bool empty() const { return str().empty(); }
    size_t size() const { return str().size(); }

    friend bool operator==(const SharedString& a, const SharedString& b) {
        return a.text_ == b.text_ || a.view() == b.view();
    }
    friend bool operator==(const SharedString& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SharedString& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(const SharedString& a, const std::string& b) { return a.view() == std::string_view(b); }
    friend auto operator<=>(const SharedString& a, const SharedString& b) { return a.view() <=> b.view(); }

private:
    static const std::string& blank() {
        static const std::string e;
        return e;
    }
    std::shared_ptr<const std::string> text_;
};

// A list of texts for a log line: ["a", "b\\n"], each quoted and escaped.
template <class Range>
std::string debug_list(const Range& texts) {
    std::string out = "[";
    bool first = true;
    for (const auto& t : texts) {
        if (!first) out += ", ";
        first = false;
        out += ui::quoted(std::string_view(t));
    }
    return out + "]";
}

}  // namespace nuvo_component

template <>
struct std::hash<nuvo_component::SharedString> {
    size_t operator()(const nuvo_component::SharedString& s) const noexcept {
        return std::hash<std::string_view>()(s.view());
    }
};

template <>
struct fmt::formatter<nuvo_component::SharedString> : fmt::formatter<std::string_view> {
    auto format(const nuvo_component::SharedString& s, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(s.view(), ctx);
    }
};

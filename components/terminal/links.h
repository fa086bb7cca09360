#pragma once
// Finds the web addresses and file paths (with an optional ":line:column") in
// one line of terminal text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nuvo_component::terminal::links {

struct Url {
    friend bool operator==(const Url&, const Url&) = default;
};
struct Path {
    std::optional<uint32_t> line;
    std::optional<uint32_t> column;
    friend bool operator==(const Path&, const Path&) = default;
};
using LinkKind = std::variant<Url, Path>;

struct Link {
    std::size_t start = 0;  // byte offset in the searched text
    std::size_t end = 0;    // URL: after trimming; path: after its line and column suffix
    LinkKind kind;
    std::string text;  // URL: the trimmed URL; path: without its suffix
    friend bool operator==(const Link&, const Link&) = default;
};

// Every link of `line`, sorted by start. Never fails.
std::vector<Link> links(std::string_view line);

// A URL hit without its trailing punctuation; a closing bracket stays when it has its opener.
std::string_view trimmed(std::string_view url);

}  // namespace nuvo_component::terminal::links

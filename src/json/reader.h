#pragma once
// Strict reading of JSON from other programs (herdr's replies, the release
// feed): one value and nothing after it, no key twice in one object, bounded
// nesting; then typed reads of an object's members whose errors name the
// member's path ("missing field `panes` in `result.snapshot`").
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ui/base/error.h"

namespace nuvoterminal::json {

using Json = nlohmann::json;

// Deeper than any document we read; keeps hostile nesting from costing more.
inline constexpr std::size_t kMaxDepth = 64;

// The document, or the reader's message ("duplicate field `x` in `a.b`",
// "its nesting passes 64 levels", or nlohmann's own syntax message).
ui::Result<Json> parse(std::string_view text, std::size_t max_depth = kMaxDepth);

// "null", "a boolean", "a number", "a string", "an array", "an object".
std::string_view kind(const Json& value);

// The members of one object at `path` ("" for the document itself).
class Fields {
public:
    // Fails with "invalid type at {path}: {kind}, expected {type}" when `value` is no object.
    static ui::Result<Fields> of(const Json& value, std::string path, std::string_view type);

    // The member, or nothing when it is missing.
    const Json* find(std::string_view key) const;
    // The member, or "missing field `{key}`" (with " in `{path}`" below the document).
    ui::Result<const Json*> required(std::string_view key) const;
    // A string member; a missing member, or null, is none.
    ui::Result<std::optional<std::string>> optional_text(std::string_view key) const;
    // A string member that must be there.
    ui::Result<std::string> text(std::string_view key) const;
    // The path of a member, for reading what it holds.
    std::string at(std::string_view key) const;

    // A path as messages show it: in backticks, or "the document" for "".
    static std::string shown(const std::string& path);

private:
    Fields(const Json& object, std::string path) : object_(&object), path_(std::move(path)) {}
    const Json* object_;
    std::string path_;
};

}  // namespace nuvoterminal::json

#pragma once
// A table of files built into the program (tools/assets/embed_assets.py writes
// one per asset set): sorted by path byte for byte, no duplicates, with a
// second list of the same paths in the same order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo_component::assets {

struct EmbeddedFile {
    // Relative, with forward slashes ("icons/search.svg").
    std::string_view path;
    // Seconds since 1970 UTC.
    std::optional<int64_t> modified;
    std::optional<int64_t> created;
    std::array<uint8_t, 32> sha256;
    // Read-only, living as long as the program; a zero byte follows it.
    std::span<const std::byte> data;

    std::string_view text() const { return {reinterpret_cast<const char*>(data.data()), data.size()}; }
};

class Bundle {
public:
    Bundle(std::span<const EmbeddedFile> files, std::span<const std::string_view> paths)
        : files_(files), paths_(paths) {}

    // The file at `path`, a backslash read as a slash; nothing else is
    // normalised (case, a leading slash and "./" all count). Copies only the path.
    std::optional<EmbeddedFile> get(std::string_view path) const;

    // Every path that begins with `prefix` (byte-wise, case-sensitive), in table
    // order; an empty prefix lists all.
    std::vector<std::string> list(std::string_view prefix) const;

    std::span<const EmbeddedFile> files() const { return files_; }
    std::span<const std::string_view> paths() const { return paths_; }
    std::size_t size() const { return files_.size(); }

private:
    std::span<const EmbeddedFile> files_;
    std::span<const std::string_view> paths_;
};

}  // namespace nuvo_component::assets

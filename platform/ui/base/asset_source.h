#pragma once
// Where the application's files come from (fonts, icons, images, texts). The App
// is handed one source when it is created and asks it for a file by path whenever
// something is drawn or loaded from an asset path. Paths are relative and use
// forward slashes ("icons/search.svg").

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/base/error.h"

namespace ui {

// The bytes of one asset. Embedded assets are borrowed (they live as long as
// the program), so handing them out copies nothing; a source that reads or makes
// its data at run time hands over ownership instead. Copies share the bytes.
class AssetBytes {
public:
    AssetBytes() = default;

    // Data that outlives every user, such as bytes built into the program.
    static AssetBytes borrowed(std::span<const std::byte> data) {
        AssetBytes out;
        out.data_ = data;
        return out;
    }
    static AssetBytes borrowed(std::string_view text) {
        return borrowed(std::as_bytes(std::span<const char>(text.data(), text.size())));
    }

    static AssetBytes owned(std::vector<std::byte> data) {
        AssetBytes out;
        out.owner_ = std::make_shared<const std::vector<std::byte>>(std::move(data));
        out.data_ = std::span<const std::byte>(out.owner_->data(), out.owner_->size());
        return out;
    }
    static AssetBytes owned(std::string_view text) {
        auto bytes = std::as_bytes(std::span<const char>(text.data(), text.size()));
        return owned(std::vector<std::byte>(bytes.begin(), bytes.end()));
    }

    std::span<const std::byte> bytes() const { return data_; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_.data()), data_.size()}; }
    std::size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }
    bool is_borrowed() const { return owner_ == nullptr; }

private:
    std::shared_ptr<const std::vector<std::byte>> owner_;
    std::span<const std::byte> data_;
};

class AssetSource {
public:
    virtual ~AssetSource() = default;

    // The file at `path`; std::nullopt when the source has no such file, an
    // error when it has one but cannot produce it.
    virtual Result<std::optional<AssetBytes>> load(std::string_view path) const = 0;

    // Every path the source serves that begins with `prefix` (byte-wise,
    // case-sensitive), in the source's own order; an empty prefix lists all.
    virtual Result<std::vector<std::string>> list(std::string_view prefix) const = 0;
};

}  // namespace ui

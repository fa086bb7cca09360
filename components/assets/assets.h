#pragma once
// The kit's embedded files: its fonts (Inter, JetBrains Mono, IBM Plex Sans)
// with their licences, its SVG icons with theirs, and the countries map. The
// application hands `Assets` (or a source that consults it) to the App; the
// kit's start-up checks that the App's source serves every one of these paths.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/assets/bundle.h"
#include "ui/base/asset_source.h"
#include "ui/base/error.h"

namespace ui {
class TextSystem;
}

namespace nuvo_component::assets {

// The kit's table, generated at build time.
const Bundle& kit_bundle();

class Assets final : public ui::AssetSource {
public:
    // The entry at `path` (data, hash and times), or nothing. Never fails.
    static std::optional<EmbeddedFile> get(std::string_view path);
    // Every path of the table, in table order.
    static std::span<const std::string_view> paths();

    // The data of `get(path)`, borrowed; nullopt when there is none. Never an error.
    ui::Result<std::optional<ui::AssetBytes>> load(std::string_view path) const override;
    // Table paths beginning with `prefix`, in table order. Never an error.
    ui::Result<std::vector<std::string>> list(std::string_view prefix) const override;
};

// The embedded fonts: every path ending in ".ttf", in table order. Fails with
// "font {} vanished from the bundle" when the path list names a file the table
// lacks.
ui::Result<std::vector<ui::AssetBytes>> font_files();

// Registers the embedded fonts with the text system in one call.
ui::Result<void> load_fonts(ui::TextSystem& text_system);

}  // namespace nuvo_component::assets

namespace nuvo_component {
using assets::Assets;
}

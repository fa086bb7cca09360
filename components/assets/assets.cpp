/*
 * Answers lookups of the kit's embedded files from the one table behind kit_bundle(), which the
 * static calls, the AssetSource overrides and font_files() share.
 */
#include "components/assets/assets.h"

namespace nuvo_component::assets {

std::optional<EmbeddedFile> Assets::get(std::string_view path) { return kit_bundle().get(path); }

std::span<const std::string_view> Assets::paths() { return kit_bundle().paths(); }

ui::Result<std::optional<ui::AssetBytes>> Assets::load(std::string_view path) const {
    auto file = get(path);
    // A missing path is a success holding nullopt, so callers must test the optional as well as
    // the result.
    if (!file) return std::optional<ui::AssetBytes>();
    return std::optional(ui::AssetBytes::borrowed(file->data));
}

ui::Result<std::vector<std::string>> Assets::list(std::string_view prefix) const { return kit_bundle().list(prefix); }

ui::Result<std::vector<ui::AssetBytes>> font_files() {
    std::vector<ui::AssetBytes> fonts;
    for (std::string_view path : Assets::paths()) {
        if (!path.ends_with(".ttf")) continue;
        auto file = Assets::get(path);
        // One missing file discards the fonts gathered so far: callers get the full list or an
        // error.
        if (!file) return ui::fail("font {} vanished from the bundle", path);
        fonts.push_back(ui::AssetBytes::borrowed(file->data));
    }
    return fonts;
}

}  // namespace nuvo_component::assets

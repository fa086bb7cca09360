/*
 * Fetches theme texts from the embedded bundle by path; a missing asset gives an error naming the
 * whole path, such as "themes/nord".
 */
#include "src/themes/builtin/texts.h"

#include "src/embedded/app_assets.h"

namespace nuvoterminal::themes::texts {

std::string asset_path(std::string_view id) { return "themes/" + std::string(id); }

ui::Result<std::string_view> text(std::string_view id) {
    const std::string path = asset_path(id);
    auto file = embedded::bundle().get(path);
    if (!file) return ui::fail("no embedded asset {}", path);
    return file->text();
}

}  // namespace nuvoterminal::themes::texts

// Apart from assets.cpp so that a program that never registers the kit's fonts
// does not pull in the text system.
#include "components/assets/assets.h"
#include "ui/base/log.h"
#include "ui/text/text_system.h"

namespace nuvo_component::assets {

ui::Result<void> load_fonts(ui::TextSystem& text_system) {
    auto fonts = font_files();
    if (!fonts) return ui::fail(fonts.error());
    ui::log::info("nuvo_component::assets", "assets: registering {} fonts", fonts->size());
    return text_system.add_fonts(*fonts);
}

}  // namespace nuvo_component::assets

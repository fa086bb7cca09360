// Feeds arbitrary bytes to the settings reader and to the theme-text parser.
// Neither may crash, hang or grow without bound; whatever the reader accepts
// with finite numbers must be written and read back to the same record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/settings/file.h"
#include "src/themes/builtin/themes.h"

namespace {

// Infinite floats (read from numbers past the 32-bit range) have no JSON form;
// the writer puts null, which validation never lets reach the disk.
bool finite(const nuvoterminal::settings::Settings& s) {
    for (float f : {s.font_size, s.line_height, s.background_opacity, s.padding_x, s.padding_y, s.nuvo_left,
                    s.sessions_width, s.panel_width, s.window_width, s.window_height}) {
        if (!std::isfinite(f)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto record = nuvoterminal::settings::read(text); record && finite(*record)) {
        const std::string written = nuvoterminal::settings::write(*record);
        auto again = nuvoterminal::settings::read(written);
        if (!again || !(*again == *record)) std::abort();
    }

    (void)nuvoterminal::themes::parse("fuzz", "Fuzz", text);
    (void)nuvoterminal::themes::hex(text);
    return 0;
}

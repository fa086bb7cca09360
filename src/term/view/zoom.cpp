/*
 * Turns a zoom step into an offset from the font_size setting, stored as an application global
 * that `enlarged` reads back.
 */
#include "src/term/view/zoom.h"

#include "src/settings/store.h"
#include "src/term/paint/fonts.h"
#include "ui/app/app.h"
#include "ui/base/log.h"

namespace nuvoterminal::term::zoom {

void step(Kind kind, ui::App& app, float delta) {
    const float setting = settings::store::SettingsStore::get(app).settings().font_size;
    float offset = 0;
    if (kind == Kind::Step) {
        const float current = fonts::size(setting, enlarged(app));
        // fonts::size bounds the new size before the setting is subtracted: at setting 14 and
        // offset 2, a delta of 1 gives 17 and stores 3.
        offset = fonts::size(current, delta) - setting;
    }
    app.set_global(Enlarged{offset});
    ui::log::info(kTarget, "zoom: the terminal's font is {} points, {:+} on the setting", fonts::size(setting, offset),
                  offset);
}

float enlarged(const ui::App& app) {
    const Enlarged* zoom = app.try_global<Enlarged>();
    return zoom ? zoom->points : 0.0f;
}

}  // namespace nuvoterminal::term::zoom

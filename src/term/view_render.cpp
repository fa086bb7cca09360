// The view's element tree for one frame: one snapshot under the emulator lock,
// the caret decided, the font measured, then the terminal element holding the
// painted grid.
#include <algorithm>
#include <cmath>

#include "components/forms/text/actions.h"
#include "src/app.h"
#include "src/settings/store.h"
#include "src/term/fonts.h"
#include "src/term/frame.h"
#include "src/term/ink.h"
#include "src/term/paint.h"
#include "src/term/view.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"
#include "ui/app/log.h"
#include "ui/app/window.h"
#include "ui/backend/platform_window.h"
#include "ui/element/div.h"
#include "ui/element/text.h"

namespace nuvoterminal::term::view {

namespace {

// Log target of the clipboard handlers below; a failed font look is logged under kTarget instead.
constexpr const char* kPointer = "nuvoterminal::term::pointer";

// Rounds a measured cell side to whole pixels: 16.5 becomes 17. The bounds come before the cast
// because converting a float outside the range of uint16_t is undefined; 70000 gives 65535 and -3
// gives 0.
uint16_t cell_px(float v) {
    float r = std::round(v);
    if (r < 0) return 0;
    return r > 65535.0f ? uint16_t{65535} : static_cast<uint16_t>(r);
}

// Exact comparison on purpose of use: `render` asks whether a colour was carried over unchanged,
// not whether two colours look alike.
bool same_colour(ui::Hsla a, ui::Hsla b) { return a.h == b.h && a.s == b.s && a.l == b.l && a.a == b.a; }

}  // namespace

ui::AnyElement TerminalView::render(ui::Window& window, ui::Context<TerminalView>& cx) {
    const auto& settings = settings::store::SettingsStore::get(cx.app()).settings();
    themes::Scheme scheme = themes::active(settings, themes::chrome::window_appearance(cx.app()), cx.app());

    ink::Ink ink;
    frame::Frame snapshot;
    bool cursor_blinks = false;
    {
        // The ink, the snapshot and the blink flag are taken under one lock so that they describe
        // the same moment. The guard ends with this block, before fonts are measured and elements
        // built, so that work does not hold up other users of the emulator.
        auto term = pty_.term()->lock();
        ink = ink::Ink::make(scheme, term->colors());
        snapshot = frame::frame(*term, ink, {});
        cursor_blinks = term->cursor_style().blinking;
    }

    // The window's activation reaches the view here: a change re-runs the focus report.
    if (window.is_active() != window_active_) {
        auto self = cx.weak_entity();
        // `refocus` waits for the next frame instead of running in the middle of this render. The
        // closure holds the view weakly, since the view may be gone by then; the result of the
        // update is ignored.
        window.on_next_frame([self](ui::Window& w, ui::App& app) {
            (void)self.update(app, [&w](TerminalView& v, ui::Context<TerminalView>& c) { v.refocus(w, c); });
        });
    }

    // True only when the view has the focus and its window is the active one; both the blinking
    // and the caret's shape depend on it.
    bool active = false;
    if (focus_.is_focused(window)) {
        active = window.is_active();
        blinking_ = cursor_blinks && active;
        // A caret that stops blinking during its dark phase would stay hidden, so it is switched
        // back on here.
        if (!blinking_) caret_on_ = true;
    } else {
        blinking_ = false;
        caret_on_ = true;
    }
    std::optional<paint::Cursor> cursor;
    // No caret is built without a cursor text in the snapshot, or during the dark phase of a
    // blink. An inactive terminal gets shape 3 in place of the snapshot's own shape.
    if (snapshot.cursor_text && (!active || caret_on_)) {
        cursor = paint::Cursor{.text = snapshot.cursor_text,
                               .style = snapshot.cursor_style,
                               .row = snapshot.cursor_row,
                               .column = snapshot.cursor_column,
                               .wide = snapshot.cursor_wide,
                               .shape = active ? snapshot.cursor_shape : uint8_t{3}};
    }

    float font_size = std::clamp(settings.font_size, 6.0f, 72.0f);
    ui::AnyElement child;
    ui::Hsla foreground = ink.foreground;
    if (window.text_system()) {
        auto look = fonts::look(settings, ink, *window.text_system(), window.scale_factor(), font_size);
        if (look) {
            // The view keeps the rounded cell size as members. When the look fails they hold the
            // values of the last frame that had one.
            cell_width_ = cell_px(look->cell_width);
            cell_height_ = cell_px(look->line_height);
            // The snapshot and the cursor are moved into the grid, so nothing after this may read
            // them.
            child = paint::grid(cx.entity(), std::move(snapshot), std::move(cursor), marked_, *look);
        } else {
            // A failed look is logged and also shown in place of the grid, so the terminal does
            // not just stay blank.
            ui::log::error(kTarget, "terminal {}: {}", pid(), look.error().alternate());
            ui::Div message = ui::div();
            message.text_color(foreground).child(look.error().alternate());
            child = ui::AnyElement(std::move(message));
        }
    } else {
        child = ui::AnyElement(ui::div());
    }

    // The handlers below capture this weak handle, so the element tree does not keep the view
    // alive; an event that arrives after the view is gone does nothing.
    auto self = cx.weak_entity();
    namespace text = nuvo_component::forms::text::actions;
    ui::Div element = ui::div();
    element.id(ui::ElementId(ui::ElementId("terminal"), ui::ElementId(cx.entity_id().value)))
        .key_context("Terminal")
        .track_focus(focus_)
        .on_key_down([self](const ui::KeyDownEvent& e, ui::Window& w, ui::App& app) {
            (void)self.update(app, [&](TerminalView& v, ui::Context<TerminalView>& c) { v.key_down(e, w, c); });
        })
        .on_key_up([self](const ui::KeyUpEvent& e, ui::Window& w, ui::App& app) {
            (void)self.update(app, [&](TerminalView& v, ui::Context<TerminalView>& c) { v.key_up(e, w, c); });
        })
        .on_action<text::Copy>([self](const text::Copy&, ui::Window&, ui::App& app) {
            (void)self.update(app, [&](TerminalView& v, ui::Context<TerminalView>& c) {
                std::optional<std::string> selected;
                {
                    // The selection is copied out under the lock, which is released before the
                    // clipboard is touched.
                    auto term = v.pty_.term()->lock();
                    selected = term->selection_text();
                }
                auto* platform = app::window_platform(c.app());
                // A missing selection, an empty one and a missing platform window end alike: the
                // clipboard keeps what it had.
                if (!selected || selected->empty() || !platform) {
                    ui::log::debug(kPointer, "terminal {}: nothing selected to copy", v.pid());
                    return;
                }
                platform->write_to_clipboard(*selected);
            });
        })
        .on_action<text::Paste>([self](const text::Paste&, ui::Window&, ui::App& app) {
            (void)self.update(app, [&](TerminalView& v, ui::Context<TerminalView>& c) {
                auto* platform = app::window_platform(c.app());
                // Without a platform window this reads as an empty clipboard, so one check covers
                // both.
                std::optional<std::string> clip = platform ? platform->read_from_clipboard() : std::nullopt;
                if (!clip || clip->empty()) {
                    ui::log::debug(kPointer, "terminal {}: no text to paste", v.pid());
                    return;
                }
                v.paste_text(*clip, c);
            });
        })
        .size_full()
        .padding_x(ui::px(settings.padding_x))
        .padding_y(ui::px(settings.padding_y));
    // A fill is laid only when the ink's background differs from the scheme's, as the terminal's
    // own colours can make it. Otherwise the element stays unfilled and what lies behind it shows
    // through.
    if (!same_colour(ink.background, scheme.background)) {
        ui::Hsla fill = ink.background;
        fill.a = std::clamp(settings.background_opacity, 0.0f, 1.0f);
        element.bg(fill);
    }
    element.child(std::move(child));
    ui::Div wrapper = ui::div();
    wrapper.relative().size_full().child(ui::AnyElement(std::move(element)));
    return ui::AnyElement(std::move(wrapper));
}

}  // namespace nuvoterminal::term::view

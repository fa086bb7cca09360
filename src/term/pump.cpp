// The event pump's batch: everything the session's program said since the last
// batch, applied in arrival order on the UI thread, then one re-render.
#include <cmath>

#include "src/app.h"
#include "src/settings/store.h"
#include "src/term/ink.h"
#include "src/term/view.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"
#include "ui/app/log.h"
#include "ui/backend/platform_window.h"

namespace nuvoterminal::term::view {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

uint8_t channel(float v) {
    float scaled = std::round(v * 255.0f);
    if (scaled < 0) return 0;
    return scaled > 255 ? 255 : static_cast<uint8_t>(scaled);
}

vt::Rgb rgb_of(ui::Hsla colour) {
    ui::Rgba c = colour.to_rgba();
    return vt::Rgb{channel(c.r), channel(c.g), channel(c.b)};
}

}  // namespace

void TerminalView::apply(std::vector<pty::PtyEvent> batch, ui::Context<TerminalView>& cx) {
    auto write = [this](std::string_view bytes) {
        if (!bytes.empty()) (void)pty_.sender().input(bytes);  // a closed session drops it
    };
    auto engine = Overloaded{
        [&](const vt::events::Wakeup&) { caret_on_ = true; },
        [&](const vt::events::Bell&) {
            ui::log::debug(kTarget, "terminal {}: a bell, kept silent", pid());
            cx.emit(TerminalEvent{events::Bell{}});
        },
        [&](const vt::events::ClipboardStore& store) {
            bool primary = store.target == vt::ClipboardType::Selection;
            ui::log::info(kTarget, "terminal {}: OSC 52 writes the {}", pid(), primary ? "Selection" : "Clipboard");
            if (auto* platform = app::window_platform(cx.app())) {
                if (primary) {
                    platform->write_to_primary(store.text);
                } else {
                    platform->write_to_clipboard(store.text);
                }
            }
        },
        [&](const vt::events::ClipboardLoad&) {
            ui::log::error(kTarget, "terminal {}: a clipboard read arrived though OSC 52 reads are off", pid());
        },
        [&](const vt::events::ColorRequest& request) {
            const auto& settings = settings::store::SettingsStore::get(cx.app()).settings();
            themes::Scheme scheme = themes::active(settings, themes::chrome::window_appearance(cx.app()), cx.app());
            ui::Hsla colour;
            {
                auto term = pty_.term()->lock();
                ink::Ink ink = ink::Ink::make(scheme, term->colors());
                if (request.index == 256) {
                    colour = ink.foreground;
                } else if (request.index == 257) {
                    colour = ink.background;
                } else if (request.index == 258) {
                    colour = ink.cursor;
                } else {
                    colour = ink.indexed(static_cast<uint8_t>(std::min<std::size_t>(request.index, 255)), term->colors());
                }
            }
            write(request.reply(rgb_of(colour)));
        },
        [&](const vt::events::PtyWrite& w) { write(w.text); },
        [&](const vt::events::TextAreaSizeRequest& request) {
            write(request.reply(pty::fit(columns_, rows_, cell_width_, cell_height_)));
        },
        [&](const vt::events::ChildExit& exit) { cx.emit(TerminalEvent{events::Exited{exit.status}}); },
        [&](const vt::events::Exit&) { ui::log::debug(kTarget, "terminal {}: the grid closed", pid()); },
        [&](const auto&) {},  // titles come from the tap; cursor changes need no work here
    };
    for (auto& event : batch) {
        std::visit(Overloaded{
                       [&](vt::Event& e) { std::visit(engine, e); },
                       [&](pty::Folder& folder) {
                           ++folder_reports_;
                           cx.emit(TerminalEvent{events::Folder{std::move(folder.path)}});
                       },
                       [&](mouse::MouseMode& mode) { mouse_mode_ = mode; },
                       [&](pty::Title& title) {
                           title_ = title.text;
                           cx.emit(TerminalEvent{events::Title{std::move(title.text)}});
                       },
                       [&](pty::Reset&) {
                           title_.clear();
                           cx.emit(TerminalEvent{events::Title{}});
                       },
                       // Prompt marks, status records and notification requests
                       // belong to the session-notice work, not built yet.
                       [&](auto&) {},
                   },
                   event);
    }
    cx.notify();
}

}  // namespace nuvoterminal::term::view

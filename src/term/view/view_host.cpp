/*
 * Answers the pump, the notices presenter and the herdr task by turning their requests into
 * workspace events, replies to the pseudo-terminal, clipboard writes or desktop notifications. A
 * Host holds bare references to the view and its context, so it must not outlive the update it was
 * made in. Work that lasts longer, such as a notice's expiry, carries a weak handle and builds a
 * new Host once its time comes.
 */
#include "src/term/view/view_host.h"

#include <cmath>

#include "src/settings/store.h"
#include "src/term/paint/ink.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"
#include "ui/base/log.h"

namespace nuvoterminal::term::view {

namespace {

// Rounds first and clamps before the cast: 0.5 gives 127.5 and so 128, while 1.01 gives 258 and so
// 255 instead of wrapping.
uint8_t channel(float v) {
    float scaled = std::round(v * 255.0f);
    if (scaled < 0) return 0;
    return scaled > 255 ? 255 : static_cast<uint8_t>(scaled);
}

// Waits out a notice's expiry time; the view may be gone by then, and the
// notice still leaves the desktop.
ui::Task<void> expire(ui::WeakEntity<TerminalView> self, std::string id, std::chrono::milliseconds after,
                      ui::AsyncApp cx, std::function<void(TerminalView&, ui::Context<TerminalView>&)> expired) {
    co_await cx.timer(after);
    // The update succeeds only while the view lives, and then its presenter settles the expiry;
    // otherwise the id alone is enough to dismiss the notice.
    if (self.update(cx, expired)) co_return;
    ui::log::info(notices::kTarget, "app: notification {} expires after its session", id);
    (void)cx.update([&](ui::App& app) { notices::dismiss(app, id); });
}

}  // namespace

void TerminalView::Host::emit(TerminalEvent event) { cx_.emit(std::move(event)); }

void TerminalView::Host::write(std::string_view bytes) { (void)view_.pty_.sender().reply(bytes); }

void TerminalView::Host::copy(std::string_view text, bool primary) { view_.put_on_clipboard(text, primary, cx_); }

vt::Rgb TerminalView::Host::colour(std::size_t index) {
    const auto& settings = settings::store::SettingsStore::get(cx_.app()).settings();
    themes::Scheme scheme = themes::active(settings, themes::chrome::window_appearance(cx_.app()), cx_.app());
    ui::Hsla colour;
    {
        // The scheme is resolved before this point, so the emulator is locked only while its
        // colours are read.
        auto term = view_.pty_.term()->lock();
        colour = ink::Ink::make(scheme, term->colors()).requested(index, term->colors());
    }
    ui::Rgba c = colour.to_rgba();
    return vt::Rgb{channel(c.r), channel(c.g), channel(c.b)};
}

// The cell size is the one render last stored, in whole pixels.
vt::WindowSize TerminalView::Host::text_area() {
    return pty::fit(view_.columns_, view_.rows_, view_.cell_width_, view_.cell_height_);
}

// A shown view in an inactive window does not count as in view.
bool TerminalView::Host::in_view() { return view_.shown_ && view_.window_active_; }

ui::Clock::time_point TerminalView::Host::now() { return cx_.clock().now(); }

void TerminalView::Host::show(const std::string& id, const std::string& title, const std::string& body) {
    notices::show(cx_.app(), id, title, body);
}

void TerminalView::Host::dismiss(const std::string& id) { notices::dismiss(cx_.app(), id); }

void TerminalView::Host::expire_later(std::string id, uint64_t count, std::chrono::milliseconds after) {
    cx_.spawn([id = std::move(id), count, after](ui::WeakEntity<TerminalView> self, ui::AsyncApp acx) {
           // Captures values only, since the Host that started the timer is gone when this runs.
           auto expired = [id, count](TerminalView& v, ui::Context<TerminalView>& c) {
               Host host(v, c);
               v.notices_.expired(id, count, host);
           };
           return expire(std::move(self), id, after, std::move(acx), std::move(expired));
       })
        .detach();
}

void TerminalView::Host::restated(std::optional<status::State> state) {
    cx_.emit(TerminalEvent{events::Status{state}});
}

void TerminalView::Host::agents(const std::vector<std::pair<std::string, status::Record>>& records) {
    // When herdr() answers false, neither the notices nor the screen are touched.
    if (!view_.notices_.records().herdr(records)) return;
    view_.notices_.restate(view_.scene(cx_), *this);
    cx_.notify();
}

void TerminalView::Host::folder(const std::filesystem::path& path) { cx_.emit(TerminalEvent{events::Folder{path}}); }

}  // namespace nuvoterminal::term::view

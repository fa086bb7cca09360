// The view's pointer side: each event goes to the pointer controller with the
// session it shows and the view's own roads out (typed input, paste, copy,
// links, new frames).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "common/escape.h"
#include "src/services/notices.h"
#include "src/services/open.h"
#include "src/settings/store.h"
#include "src/term/view/links.h"
#include "src/term/view/scrollbar.h"
#include "src/term/view/view.h"
#include "ui/app/long_wait.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/element/window_drag.h"
#include "ui/element/window_focus.h"

namespace nuvoterminal::term::view {

class TerminalView::PointerOutlet final : public pointer::Outlet {
public:
    PointerOutlet(TerminalView& view, ui::Context<TerminalView>& cx) : view_(view), cx_(cx) {}

    void type(std::string_view bytes) override { view_.input(bytes, cx_); }
    void paste(std::string_view text) override { view_.paste_text(std::string(text), cx_); }
    void copy(std::string_view text) override { view_.copy_text(text, true, cx_); }
    std::string arrows(int64_t count) override {
        const char* name = count > 0 ? "right" : "left";
        const int64_t n = count > 0 ? count : -count;
        const input::Modes current = view_.modes();
        std::string bytes;
        for (int64_t i = 0; i < n; ++i) {
            const ui::Keystroke keystroke{.modifiers = {}, .key = name, .key_char = std::nullopt};
            if (auto down = view_.keyboard_.down(ui::KeyDownEvent{.keystroke = keystroke}, current).bytes) {
                bytes += *down;
            }
            if (auto up = view_.keyboard_.up(ui::KeyUpEvent{.keystroke = keystroke}, current).bytes) {
                bytes += *up;
            }
        }
        return bytes;
    }
    void open(const std::string& uri) override { view_.open_link(uri, cx_); }
    void changed() override { cx_.notify(); }

private:
    TerminalView& view_;
    ui::Context<TerminalView>& cx_;
};

pointer::Target TerminalView::pointed(ui::Context<TerminalView>& cx) const {
    return pointer::Target{.pty = pty_,
                           .program = pump_.program(),
                           .herdr = herdr_running_,
                           .copy_on_select = settings::store::SettingsStore::get(cx.app()).settings().copy_on_select};
}

void TerminalView::mouse_down(const ui::MouseDownEvent& event, ui::Window& window, ui::Context<TerminalView>& cx) {
    window.focus_order().focus(focus_);
    PointerOutlet out(*this, cx);
    pointer_.down(event, pointed(cx), out);
}

void TerminalView::mouse_move(const ui::MouseMoveEvent& event, ui::Bounds bounds, ui::Window& window,
                              ui::Context<TerminalView>& cx) {
    // While a scrollbar's thumb is dragged the pointer is the scrollbar's: the
    // program was told of no press, so it hears of no motion either.
    if (window.drags().active() && window.drags().active()->type == typeid(scrollbar::ThumbDrag)) return;
    PointerOutlet out(*this, cx);
    pointer_.move(event, bounds, pointed(cx), out);
}

void TerminalView::mouse_up(const ui::MouseUpEvent& event, ui::Context<TerminalView>& cx) {
    PointerOutlet out(*this, cx);
    pointer_.up(event, pointed(cx), out);
}

void TerminalView::mouse_leave(ui::Context<TerminalView>& cx) {
    PointerOutlet out(*this, cx);
    pointer_.leave(pointed(cx), out);
}

void TerminalView::wheel(const ui::ScrollWheelEvent& event, ui::Window& window, ui::Context<TerminalView>& cx) {
    PointerOutlet out(*this, cx);
    if (pointer_.wheel(event, pointed(cx), out)) window.stop_propagation();
}

void TerminalView::drop_paths(const std::vector<std::string>& paths, ui::Context<TerminalView>& cx) {
    PointerOutlet out(*this, cx);
    pointer_.drop(paths, pointed(cx), out);
}

void TerminalView::let_go(ui::Context<TerminalView>& cx) {
    PointerOutlet out(*this, cx);
    pointer_.let_go(pointed(cx), out);
}

namespace {

using LinkCheck = std::expected<links::Target, links::Refusal>;

// The id of the window's notice that clicked links wait for their files.
constexpr const char* kOpeningNotice = "opening";

// A file link's check reads the file system (realpath, stat), which takes as
// long as a mount that stopped answering does: it runs on a thread of its own,
// after the checks of the links clicked before it in the same folder, and
// `apply` takes its outcome. `wait` says in the window that it waits, should
// it wait long.
template <class Apply>
ui::Task<void> check_link(ui::Task<void> before, ui::LongWait wait, std::string uri, ui::AsyncApp acx, Apply apply) {
    co_await std::move(before);
    auto check = acx.background().spawn_apart("link check", [uri] { return links::target(uri); });
    LinkCheck checked = co_await std::move(check);
    wait.end();
    apply(checked);
}

void open_checked_link(ui::App& app, uint32_t pid, const std::string& uri, const LinkCheck& target) {
    if (!target) {
        ui::log::warn(pointer::kTarget, "terminal {}: does not open {}: {}", pid, common::quoted(uri),
                      links::describe(target.error()));
        services::Notices::say(app, services::kOpenNotice, services::kNotOpened,
                               std::string(links::explained(target.error())));
        return;
    }
    ui::log::info(pointer::kTarget, "terminal {}: opens {}", pid, common::quoted(target->text));
    if (target->kind == links::TargetKind::File) {
        services::open_path(app, target->text);
    } else {
        services::open(app, target->text);
    }
}

// The folder a file link's path names its file in, as written: the line its
// check waits in.
std::string folder_of(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

// Numbers the file links clicked, for the notice that tells of those that wait.
uint64_t clicked = 0;

}  // namespace

void TerminalView::open_link(const std::string& uri, ui::Context<TerminalView>& cx) {
    const std::optional<std::string> file = links::file_path(uri);
    if (!file) {
        // Nothing to wait for: its check reads no file system.
        open_checked_link(cx.app(), pid(), uri, links::target(uri));
        return;
    }
    if (opening_.full()) {
        ui::log::warn(pointer::kTarget, "terminal {}: does not open {}: {} links clicked before it still wait", pid(),
                      common::quoted(uri), opening_.waiting());
        services::Notices::say(cx.app(), services::kOpenNotice, services::kNotOpened,
                               "The links clicked before it still wait for their files, so NUVOTerminal does not "
                               "open it.");
        return;
    }
    const uint64_t number = ++clicked;
    ui::LongWait wait(
        cx.app(),
        ui::WaitWord{.say =
                         [number, name = services::named(*file)](ui::App& app) {
                             services::Notices::waits(app, kOpeningNotice, number, "Opening",
                                                      fmt::format("The link waits for its file {} to answer.", name));
                         },
                     .unsay = [number](ui::App& app) { services::Notices::waited(app, kOpeningNotice, number); }});
    const std::string folder = folder_of(*file);
    opening_.queue(folder, [&](ui::Task<void> before) {
        return cx.spawn([before = std::move(before), wait = std::move(wait), uri, folder](
                            ui::WeakEntity<TerminalView> self, ui::AsyncApp acx) mutable {
            auto apply = [self, acx, uri, folder](const LinkCheck& target) mutable {
                (void)self.update(acx, [&](TerminalView& view, ui::Context<TerminalView>& c) {
                    view.opening_.ended(folder);
                    open_checked_link(c.app(), view.pid(), uri, target);
                });
            };
            return check_link(std::move(before), std::move(wait), uri, acx, std::move(apply));
        });
    });
}

}  // namespace nuvoterminal::term::view

#include "src/services/notices.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "common/escape.h"
#include "ui/app/app.h"
#include "ui/base/log.h"

namespace nuvoterminal::services {

namespace {
constexpr const char* kTarget = "nuvoterminal::services";

// Past the most in `window`, its oldest timed notice goes, else its oldest.
void crowd_out(std::vector<Notice>& shown, const std::optional<ui::WindowId>& window) {
    const auto here = [&](const Notice& n) { return n.window == window; };
    while (static_cast<std::size_t>(std::ranges::count_if(shown, here)) > Notices::kMost) {
        // What still lasts stays over what was only said: the oldest timed one goes first.
        const auto timed = std::ranges::find_if(shown, [&](const Notice& n) { return here(n) && n.until.has_value(); });
        shown.erase(timed != shown.end() ? timed : std::ranges::find_if(shown, here));
    }
}

}  // namespace

void Notices::say(ui::App& cx, std::string id, std::string title, std::string body, Stands stands, Tone tone,
                  std::optional<ui::WindowId> window) {
    ui::log::debug(kTarget, "app: the window says {} {}: {}", common::quoted(id), common::quoted(title),
                   common::quoted(body));
    // Said for a window that closed meanwhile (an open that failed late), it
    // stands in the main window.
    if (window && !cx.window(*window)) window.reset();
    const auto put = [&](Notices& n, ui::App& app) {
        std::erase_if(n.shown_, [&](const Notice& old) { return old.id == id; });
        n.shown_.push_back(
            Notice{.id = std::move(id),
                   .title = std::move(title),
                   .body = std::move(body),
                   .until = stands == Stands::Awhile ? std::optional(app.clock().now() + kStands) : std::nullopt,
                   .tone = tone,
                   .window = window});
        crowd_out(n.shown_, window);
        n.schedule(app);
    };
    if (cx.has_global<Notices>()) {
        cx.update_global<Notices>(put);
        return;
    }
    Notices first;
    first.closes_ = cx.on_window_closed([](ui::App& app) { closed(app); });
    put(first, cx);
    cx.set_global(std::move(first));
}

void Notices::dismiss(ui::App& cx, std::string_view id) {
    const auto matches = [&](const Notice& n) { return n.id == id; };
    if (std::ranges::none_of(shown(cx), matches)) return;
    cx.update_global<Notices>([&](Notices& n, ui::App& app) {
        std::erase_if(n.shown_, matches);
        n.schedule(app);
    });
}

void Notices::waits(ui::App& cx, std::string id, uint64_t who, std::string title, std::string body,
                    std::optional<ui::WindowId> window) {
    say(cx, id, title, body, Stands::UntilTakenAway, Tone::Underway, window);
    cx.update_global<Notices>([&](Notices& n, ui::App&) {
        std::erase_if(n.waiting_, [&](const Waiting& w) { return w.who == who && w.said.id == id; });
        n.waiting_.push_back(Waiting{.who = who,
                                     .said = Notice{.id = std::move(id),
                                                    .title = std::move(title),
                                                    .body = std::move(body),
                                                    .tone = Tone::Underway,
                                                    .window = window}});
    });
}

void Notices::waited(ui::App& cx, std::string_view id, uint64_t who) {
    const auto* now = cx.try_global<Notices>();
    const auto under = [&](const Waiting& w) { return w.said.id == id; };
    const auto theirs = [&](const Waiting& w) { return under(w) && w.who == who; };
    if (!now || std::ranges::none_of(now->waiting_, theirs)) return;
    // The notice tells of the newest who waits.
    const auto newest = [&](const std::vector<Waiting>& waiting) {
        const auto found = std::ranges::find_if(waiting.rbegin(), waiting.rend(), under);
        return found == waiting.rend() ? std::nullopt : std::optional<Notice>(found->said);
    };
    const std::optional<Notice> told = newest(now->waiting_);
    std::optional<Notice> left;
    cx.update_global<Notices>([&](Notices& n, ui::App&) {
        std::erase_if(n.waiting_, theirs);
        left = newest(n.waiting_);
    });
    if (!left) {
        dismiss(cx, id);
    } else if (left->title != told->title || left->body != told->body || left->window != told->window) {
        say(cx, left->id, left->title, left->body, Stands::UntilTakenAway, Tone::Underway, left->window);
    }
}

std::span<const Notice> Notices::shown(const ui::App& cx) {
    const auto* notices = cx.try_global<Notices>();
    if (!notices) return {};
    return notices->shown_;
}

std::vector<Notice> Notices::shown_in(const ui::App& cx, ui::WindowId window, bool main) {
    std::vector<Notice> out;
    for (const Notice& n : shown(cx)) {
        if (n.window ? *n.window == window : main) out.push_back(n);
    }
    return out;
}

void Notices::closed(ui::App& cx) {
    const auto gone = [&](const Notice& n) { return n.window && !cx.window(*n.window); };
    if (std::ranges::none_of(shown(cx), gone)) return;
    cx.update_global<Notices>([&](Notices& n, ui::App& app) {
        for (Notice& notice : n.shown_) {
            if (gone(notice)) notice.window.reset();
        }
        crowd_out(n.shown_, std::nullopt);
        n.schedule(app);
    });
}

void Notices::expire(ui::App& cx) {
    const ui::Clock::time_point now = cx.clock().now();
    const auto due = [&](const Notice& n) { return n.until && *n.until <= now; };
    if (std::ranges::none_of(shown(cx), due)) return;
    cx.update_global<Notices>([&](Notices& n, ui::App& app) {
        std::erase_if(n.shown_, due);
        n.schedule(app);
    });
}

void Notices::schedule(ui::App& cx) {
    // Every timed notice stands as long, so the first of them shown is the
    // first to go.
    const auto timed = std::ranges::find_if(shown_, [](const Notice& n) { return n.until.has_value(); });
    if (timed == shown_.end()) {
        expiry_.reset();
        return;
    }
    const ui::Clock::time_point at = *timed->until;
    expiry_ = cx.spawn([at](ui::AsyncApp acx) { return expiry(at, std::move(acx)); });
}

ui::Task<void> Notices::expiry(ui::Clock::time_point at, ui::AsyncApp acx) {
    // Counted from the task's first step, which may come later than its spawning.
    const ui::Clock::duration left = at - acx.clock().now();
    if (left > ui::Clock::duration::zero()) co_await acx.timer(left);
    (void)acx.update([](ui::App& app) { expire(app); });
}

std::string named(std::string_view what) {
    // About two lines of a notice.
    constexpr std::size_t kShown = 160;
    return fmt::format("“{}”", common::escaped(what, kShown));
}

}  // namespace nuvoterminal::services

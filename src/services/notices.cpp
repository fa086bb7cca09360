#include "src/services/notices.h"

#include <algorithm>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "common/escape.h"
#include "ui/app/app.h"
#include "ui/base/log.h"

namespace nuvoterminal::services {

namespace {
constexpr const char* kTarget = "nuvoterminal::services";

// A warning that a change will be lost, for as long as the loss lasts: it
// shows whatever else is said.
bool warns_of_loss(const Notice& n) { return !n.until && n.tone == Tone::Trouble; }

// Which of the notices `here` picks out of `said` (oldest first) show, by
// index, oldest first: past the most, warnings of a loss before the rest,
// then the newest, as an older one has had some of its time to be read. One
// left out shows again once there is room, unless its time has passed.
std::vector<std::size_t> showing(std::span<const Notice> said, const auto& here) {
    std::vector<std::size_t> order;
    for (std::size_t i = said.size(); i-- > 0;) {
        if (here(said[i])) order.push_back(i);
    }
    std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return warns_of_loss(said[i]); });
    order.resize(std::min(order.size(), Notices::kMost));
    std::ranges::sort(order);
    return order;
}

// Whether the notice `at` of `said` shows, among those of its window.
bool shows(std::span<const Notice> said, std::size_t at) {
    return std::ranges::binary_search(showing(said, [&](const Notice& n) { return n.window == said[at].window; }), at);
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
        std::erase_if(n.said_, [&](const Notice& old) { return old.id == id; });
        n.said_.push_back(
            Notice{.id = std::move(id),
                   .title = std::move(title),
                   .body = std::move(body),
                   .until = stands == Stands::Awhile ? std::optional(app.clock().now() + kStands) : std::nullopt,
                   .tone = tone,
                   .window = window});
        if (n.said_.size() > kKept) {
            // The oldest that does not show goes (the oldest when all show).
            std::size_t gone = 0;
            while (gone < n.said_.size() && shows(n.said_, gone)) ++gone;
            n.said_.erase(n.said_.begin() + static_cast<std::ptrdiff_t>(gone < n.said_.size() ? gone : 0));
        }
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
    const auto* now = cx.try_global<Notices>();
    if (!now || std::ranges::none_of(now->said_, matches)) return;
    cx.update_global<Notices>([&](Notices& n, ui::App& app) {
        std::erase_if(n.said_, matches);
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

std::vector<Notice> Notices::shown(const ui::App& cx) {
    const auto* notices = cx.try_global<Notices>();
    if (!notices) return {};
    std::vector<Notice> out;
    for (std::size_t i = 0; i < notices->said_.size(); ++i) {
        if (shows(notices->said_, i)) out.push_back(notices->said_[i]);
    }
    return out;
}

std::vector<Notice> Notices::shown_in(const ui::App& cx, ui::WindowId window, bool main) {
    const auto* notices = cx.try_global<Notices>();
    if (!notices) return {};
    std::vector<Notice> out;
    const auto here = [&](const Notice& n) { return n.window ? *n.window == window : main; };
    for (std::size_t i : showing(notices->said_, here)) out.push_back(notices->said_[i]);
    return out;
}

void Notices::closed(ui::App& cx) {
    const auto gone = [&](const Notice& n) { return n.window && !cx.window(*n.window); };
    const auto* now = cx.try_global<Notices>();
    if (!now || std::ranges::none_of(now->said_, gone)) return;
    // Among the main window's, they show by when they were said.
    cx.update_global<Notices>([&](Notices& n, ui::App&) {
        for (Notice& notice : n.said_) {
            if (gone(notice)) notice.window.reset();
        }
    });
}

void Notices::expire(ui::App& cx) {
    const ui::Clock::time_point now = cx.clock().now();
    const auto due = [&](const Notice& n) { return n.until && *n.until <= now; };
    const auto* notices = cx.try_global<Notices>();
    if (!notices || std::ranges::none_of(notices->said_, due)) return;
    cx.update_global<Notices>([&](Notices& n, ui::App& app) {
        std::erase_if(n.said_, due);
        n.schedule(app);
    });
}

void Notices::schedule(ui::App& cx) {
    // Every timed notice stands as long, so the first of them said is the
    // first to go, whether it shows or not.
    const auto timed = std::ranges::find_if(said_, [](const Notice& n) { return n.until.has_value(); });
    if (timed == said_.end()) {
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

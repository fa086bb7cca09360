#include "src/services/notices.h"

#include <algorithm>
#include <utility>

#include "common/escape.h"
#include "ui/app/app.h"
#include "ui/base/log.h"

namespace nuvoterminal::services {

namespace {
constexpr const char* kTarget = "nuvoterminal::services";
}  // namespace

void Notices::say(ui::App& cx, std::string id, std::string title, std::string body, Stands stands, Tone tone) {
    ui::log::debug(kTarget, "app: the window says {} {}: {}", common::quoted(id), common::quoted(title),
                   common::quoted(body));
    const auto put = [&](Notices& n, ui::App& app) {
        std::erase_if(n.shown_, [&](const Notice& old) { return old.id == id; });
        n.shown_.push_back(
            Notice{.id = std::move(id),
                   .title = std::move(title),
                   .body = std::move(body),
                   .until = stands == Stands::Awhile ? std::optional(app.clock().now() + kStands) : std::nullopt,
                   .tone = tone});
        if (n.shown_.size() > kMost) {
            // What still lasts stays over what was only said: the oldest timed one goes first.
            const auto timed = std::ranges::find_if(n.shown_, [](const Notice& o) { return o.until.has_value(); });
            n.shown_.erase(timed != n.shown_.end() ? timed : n.shown_.begin());
        }
        n.schedule(app);
    };
    if (cx.has_global<Notices>()) {
        cx.update_global<Notices>(put);
        return;
    }
    Notices first;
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

std::span<const Notice> Notices::shown(const ui::App& cx) {
    const auto* notices = cx.try_global<Notices>();
    if (!notices) return {};
    return notices->shown_;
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

}  // namespace nuvoterminal::services

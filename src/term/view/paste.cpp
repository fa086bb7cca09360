#include "src/term/view/paste.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "src/services/notices.h"
#include "ui/app/app.h"

namespace nuvoterminal::term::paste {
namespace {

// A paste the word is said for: whose it is, what the word says of it, and
// the window it was asked for in.
struct Waiting {
    uint64_t who = 0;
    const char* body = nullptr;
    std::optional<ui::WindowId> window;
};

// The pastes the word is said for, oldest first.
struct Pasting {
    std::vector<Waiting> waiting;
};

void say(ui::App& app, const Waiting& newest) {
    services::Notices::say(app, kPastingNotice, kPasting, newest.body, services::Stands::UntilTakenAway,
                           services::Tone::Underway, newest.window);
}

}  // namespace

void pasting(ui::App& app, uint64_t who, const char* body, std::optional<ui::WindowId> window) {
    if (!app.has_global<Pasting>()) app.set_global(Pasting{});
    const Waiting newest{.who = who, .body = body, .window = window};
    app.update_global<Pasting>([&](Pasting& p, ui::App&) {
        std::erase_if(p.waiting, [&](const Waiting& w) { return w.who == who; });
        p.waiting.push_back(newest);
    });
    say(app, newest);
}

void pasted(ui::App& app, uint64_t who) {
    const Pasting* now = app.try_global<Pasting>();
    if (!now || std::ranges::none_of(now->waiting, [&](const Waiting& w) { return w.who == who; })) return;
    const Waiting said = now->waiting.back();
    std::optional<Waiting> left;
    app.update_global<Pasting>([&](Pasting& p, ui::App&) {
        std::erase_if(p.waiting, [&](const Waiting& w) { return w.who == who; });
        if (!p.waiting.empty()) left = p.waiting.back();
    });
    if (!left) {
        services::Notices::dismiss(app, kPastingNotice);
    } else if (std::string_view(left->body) != said.body || left->window != said.window) {
        say(app, *left);
    }
}

std::optional<std::string> why_nothing(const ui::ClipboardRead& read) {
    using Kind = ui::ClipboardRead::Kind;
    using Failure = ui::ClipboardRead::Failure;
    switch (read.kind) {
        case Kind::Text:
        case Kind::Empty: return std::nullopt;
        case Kind::NotText: return "The clipboard holds something other than text.";
        case Kind::TooLarge:
            return fmt::format("The clipboard holds more text than a paste takes ({} MiB).",
                               ui::kMaxClipboardText >> 20);
        case Kind::Failed:
            switch (read.failure) {
                case Failure::NoAnswer: return "The program that holds the clipboard did not answer.";
                case Failure::Stalled: return "The program that holds the clipboard stopped sending its text.";
                case Failure::Slow: return "The program that holds the clipboard sent its text too slowly.";
                case Failure::Unreadable: return "The clipboard could not be read.";
            }
    }
    return std::nullopt;
}

bool gives_up(const ui::Keystroke& keystroke) {
    const ui::Modifiers& m = keystroke.modifiers;
    if (keystroke.key == "escape") return !m.any();
    return keystroke.key == "c" && m == ui::Modifiers{.control = true};
}

}  // namespace nuvoterminal::term::paste

#include "src/term/view/paste.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "src/services/notices.h"
#include "ui/app/app.h"

namespace nuvoterminal::term::paste {
namespace {

// The pastes the word is said for, oldest first, each with what it says.
struct Pasting {
    std::vector<std::pair<uint64_t, const char*>> waiting;
};

}  // namespace

void pasting(ui::App& app, uint64_t who, const char* body) {
    if (!app.has_global<Pasting>()) app.set_global(Pasting{});
    app.update_global<Pasting>([&](Pasting& p, ui::App&) {
        std::erase_if(p.waiting, [&](const auto& w) { return w.first == who; });
        p.waiting.emplace_back(who, body);
    });
    services::Notices::say(app, kPastingNotice, kPasting, body, services::Stands::UntilTakenAway,
                           services::Tone::Underway);
}

void pasted(ui::App& app, uint64_t who) {
    const Pasting* now = app.try_global<Pasting>();
    if (!now || std::ranges::none_of(now->waiting, [&](const auto& w) { return w.first == who; })) return;
    const char* said = now->waiting.back().second;
    const char* left = nullptr;
    app.update_global<Pasting>([&](Pasting& p, ui::App&) {
        std::erase_if(p.waiting, [&](const auto& w) { return w.first == who; });
        if (!p.waiting.empty()) left = p.waiting.back().second;
    });
    if (!left) {
        services::Notices::dismiss(app, kPastingNotice);
    } else if (std::string_view(left) != said) {
        services::Notices::say(app, kPastingNotice, kPasting, left, services::Stands::UntilTakenAway,
                               services::Tone::Underway);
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

/*
 * Shows and clears the notice of a waiting paste, words failed reads, and recognises the keys that
 * cancel. pasting() and pasted() hand over the same notice id and `who`, which ties the end of a
 * wait to its start. The other two functions only look at their argument.
 */
#include "src/term/view/paste.h"

#include <fmt/format.h>

#include "src/services/notices.h"
#include "ui/app/app.h"

namespace nuvoterminal::term::paste {

void pasting(ui::App& app, uint64_t who, const char* body, std::optional<ui::WindowId> window) {
    services::Notices::waits(app, kPastingNotice, who, kPasting, body, window);
}

void pasted(ui::App& app, uint64_t who) { services::Notices::waited(app, kPastingNotice, who); }

std::optional<std::string> why_nothing(const ui::ClipboardRead& read) {
    using Kind = ui::ClipboardRead::Kind;
    using Failure = ui::ClipboardRead::Failure;
    switch (read.kind) {
        case Kind::Text:
        case Kind::Empty: return std::nullopt;
        case Kind::NotText: return "The clipboard holds something other than text.";
        case Kind::TooLarge:
            // Shifting by 20 bits turns bytes into MiB: 1048576 becomes 1.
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
    // Values outside the enumerators end here and tell the user nothing.
    return std::nullopt;
}

bool gives_up(const ui::Keystroke& keystroke) {
    const ui::Modifiers& m = keystroke.modifiers;
    if (keystroke.key == "escape") return !m.any();
    // The whole modifier set is compared, so Ctrl+Shift+C does not match.
    return keystroke.key == "c" && m == ui::Modifiers{.control = true};
}

}  // namespace nuvoterminal::term::paste

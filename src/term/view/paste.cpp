#include "src/term/view/paste.h"

#include <utility>

#include <fmt/format.h>

namespace nuvoterminal::term::paste {

namespace {
// A paste of the clipboard holds no bytes, and still counts.
std::size_t held_weight(const Held& item) { return item.data.empty() ? 1 : item.data.size(); }
}  // namespace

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

uint64_t Waiting::begin() {
    waiting_ = true;
    reading_ = {};
    return ++number_;
}

bool Waiting::answered(uint64_t number) {
    if (!waiting_ || number != number_) return false;
    waiting_ = false;
    reading_ = {};
    return true;
}

bool Waiting::give_up() {
    if (!waiting_) return false;
    waiting_ = false;
    // A late answer of the read given up is told apart by its number.
    ++number_;
    std::exchange(reading_, {}).cancel();
    return true;
}

bool Waiting::hold(Held item) {
    const std::size_t weight = held_weight(item);
    if (weight > kMaxHeld - bytes_) return false;
    bytes_ += weight;
    held_.push_back(std::move(item));
    return true;
}

std::optional<Held> Waiting::next() {
    if (waiting_ || held_.empty()) return std::nullopt;
    Held item = std::move(held_.front());
    held_.pop_front();
    bytes_ -= held_weight(item);
    return item;
}

}  // namespace nuvoterminal::term::paste

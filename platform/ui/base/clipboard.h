#pragma once
// What a read of the clipboard finds. The clipboard's text belongs to another
// program, which may answer late, never, slowly, with something that is not
// text, or with more than a paste should take, so a read reports each of those
// apart from the text itself.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace ui {

// The most text a read takes from the clipboard. Far past what anyone pastes
// into a terminal on purpose, it keeps an owner that offers without end (or a
// mistaken copy of a huge file) from filling memory.
inline constexpr std::size_t kMaxClipboardText = std::size_t{64} << 20;

struct ClipboardRead {
    enum class Kind : uint8_t {
        Text,      // `text` holds it
        Empty,     // no text on the clipboard: it has no owner
        NotText,   // the owner holds something else: it refused to give text, or gave another kind (`why`)
        TooLarge,  // more than the bound: at least `size` bytes, none of them kept
        Failed,    // the read ended without the text: `failure` says how, `why` in detail
    };
    // How a read failed.
    enum class Failure : uint8_t {
        NoAnswer,    // the owner did not answer
        Stalled,     // the owner stopped sending the pieces of a large text
        Slow,        // the owner sent its pieces too slowly to finish in reasonable time
        Unreadable,  // the clipboard could not be asked: no display, too many reads waiting, the reader gone
    };
    Kind kind = Kind::Empty;
    std::string text;
    std::size_t size = 0;
    std::string why;
    Failure failure = Failure::Unreadable;

    static ClipboardRead of_text(std::string text) { return {Kind::Text, std::move(text), 0, {}}; }
    static ClipboardRead empty() { return {}; }
    static ClipboardRead not_text(std::string why) { return {Kind::NotText, {}, 0, std::move(why)}; }
    static ClipboardRead too_large(std::size_t size) { return {Kind::TooLarge, {}, size, {}}; }
    static ClipboardRead failed(Failure how, std::string why) { return {Kind::Failed, {}, 0, std::move(why), how}; }
};

// A text read whole by other means (a platform's own clipboard call), as a
// read finds it: empty is no text, and past `limit` it is too large.
inline ClipboardRead clipboard_read_of(std::string text, std::size_t limit = kMaxClipboardText) {
    if (text.empty()) return ClipboardRead::empty();
    if (text.size() > limit) return ClipboardRead::too_large(text.size());
    return ClipboardRead::of_text(std::move(text));
}

// The asker's hold on a read that may still be under way. `cancel` gives it
// up: a read still waiting its turn never begins, one under way ends at once,
// and its `done` is not called from then on (one already being called as the
// read is given up still finishes). Dropping the hold cancels nothing.
class ClipboardReading {
public:
    ClipboardReading() = default;
    explicit ClipboardReading(std::function<void()> cancel) : cancel_(std::move(cancel)) {}

    void cancel() {
        if (auto f = std::exchange(cancel_, nullptr)) f();
    }

private:
    std::function<void()> cancel_;
};

}  // namespace ui

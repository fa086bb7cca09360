#pragma once
// The editable state of a text field without its entity plumbing: text, selection,
// composition, filter, limit and the undo history, with the editing rules every
// path (typing, pasting, deleting, input-method commits) goes through. The
// `TextInput` entity wraps it and turns outcomes into events, frames and blinks.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuvo_component::forms::text::edit {

using Clock = std::chrono::steady_clock;

// A byte range; start <= end, both on character boundaries.
struct ByteRange {
    size_t start = 0;
    size_t end = 0;
    bool empty() const { return start == end; }
    size_t size() const { return end - start; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct Snapshot {
    std::string text;
    ByteRange selection;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

template <class Entry>
struct History {
    std::vector<Entry> undo;  // newest last
    std::vector<Entry> redo;  // newest last
    std::optional<Clock::time_point> last_edit;
};

// What an edit did, so the owner knows whether to emit a change and restart the caret.
enum class Outcome : uint8_t {
    Nothing,    // no change at all: no event, caret untouched
    Collapsed,  // the text stayed as it was but the selection moved: restart the caret, no event
    Changed,    // the text changed: emit a change and restart the caret
};

struct Composition {
    std::string text;     // the committed text when the composition began
    ByteRange selection;  // the committed selection then
};

// (committed text, replaced range, admitted text) -> (new text, caret offset)
using Transform = std::function<std::pair<std::string, size_t>(std::string_view, ByteRange, std::string_view)>;
using Filter = std::function<bool(char32_t)>;

// Typing runs whose keystrokes come closer together than this undo as one step.
inline constexpr auto kCoalesceWindow = std::chrono::milliseconds(900);

class EditState {
public:
    std::string text;
    std::optional<Composition> composing;
    std::optional<ByteRange> marked;
    ByteRange selection;
    bool reversed = false;
    bool disabled = false;
    std::optional<std::pair<size_t, size_t>> rows;  // none: single line
    std::optional<size_t> max_chars;
    Filter filter;
    Transform transform;
    History<Snapshot> history;

    // The text without a composition in progress.
    std::string_view committed() const {
        return composing ? std::string_view(composing->text) : std::string_view(text);
    }
    ByteRange committed_selection() const { return composing ? composing->selection : selection; }

    // The text filtered and cut to the characters the limit leaves beside `used`;
    // always well-formed UTF-8, each ill-formed subpart of `inserted` one U+FFFD.
    std::string admit(std::string_view inserted, size_t used) const;

    // The one editing path: normalises line breaks, admits, splices, records undo.
    Outcome replace(ByteRange range, std::string_view inserted, bool coalesce, Clock::time_point now);

    // Records `before` as an undo step under the coalescing rule and empties the
    // redo list; `replace` ends this way whenever the text changed.
    void record(Snapshot before, bool coalesce, Clock::time_point now);

    // Replaces the whole text from outside; the history stays as it is.
    void set_text(std::string value);

    // False (and nothing changes) when the range is unordered or off character boundaries.
    bool select(size_t start, size_t end);

    // False when there was nothing to restore (or the field is disabled).
    bool undo();
    bool redo();

    bool is_boundary(size_t offset) const;

private:
    bool restore(std::vector<Snapshot>& from, std::vector<Snapshot>& to);
};

}  // namespace nuvo_component::forms::text::edit

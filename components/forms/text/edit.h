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

// One change of the text as the history keeps it: the bytes [at, at + len)
// give way to `text`. A `len` of npos runs to the end of the text.
struct Splice {
    size_t at = 0;
    size_t len = 0;
    std::string text;
    bool empty() const { return len == 0 && text.empty(); }
    friend bool operator==(const Splice&, const Splice&) = default;
};

// Applies `s` to `text` and returns the splice that undoes it.
Splice apply_splice(std::string& text, const Splice& s);
// The splice that turns `now` back into `was`: the bytes between their common
// start and their common end; empty when the two are the same.
Splice back_to(std::string_view now, std::string_view was);

// One undo or redo entry: the state it restores, kept as the splices that lead
// there from the text it was recorded against (applied last first) and the
// selection of that state. Only the bytes an edit touched are kept, so an edit
// of a long text costs what it changed, not the text's length.
struct Snapshot {
    std::vector<Splice> splices;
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

// The most characters a one-line field takes when its owner sets no limit of
// its own: as long as the longest path the system takes (PATH_MAX), which is
// more than any name, path, number, commit summary or search a one-line field
// holds. Its owner reads, counts, filters, checks or compiles the whole text
// on every key, so a paste of megabytes would make every key cost as much;
// cut here, the field says what it left out. A multi-line field has no such
// limit: a key there costs the same whatever the text's length.
inline constexpr size_t kLineLongest = 4096;

// What the length limit left out of the last text put in: the limit, and how
// many characters (of those the filter kept) did not fit.
struct Cut {
    size_t limit = 0;
    size_t dropped = 0;
    friend bool operator==(const Cut&, const Cut&) = default;
};

class EditState {
public:
    std::string text;
    std::optional<Composition> composing;
    std::optional<ByteRange> marked;
    ByteRange selection;
    bool reversed = false;
    bool disabled = false;
    std::optional<std::pair<size_t, size_t>> rows;  // none: single line
    std::optional<size_t> max_chars;                // as the owner set it
    Filter filter;
    Transform transform;
    History<Snapshot> history;
    // Set by every edit and set_text that admitted text: what the limit left out, if anything.
    std::optional<Cut> cut;

    // The most characters the text may hold: `max_chars`, else kLineLongest in a one-line field.
    std::optional<size_t> limit() const {
        if (max_chars || rows) return max_chars;
        return kLineLongest;
    }

    // The text without a composition in progress.
    std::string_view committed() const {
        return composing ? std::string_view(composing->text) : std::string_view(text);
    }
    ByteRange committed_selection() const { return composing ? composing->selection : selection; }

    // The text filtered and cut to the characters the limit leaves beside `used`;
    // always well-formed UTF-8, each ill-formed subpart of `inserted` one U+FFFD.
    // `dropped`, when given, gets the number of characters the limit left out.
    std::string admit(std::string_view inserted, size_t used, size_t* dropped = nullptr) const;

    // The one editing path: normalises line breaks, admits, splices, records undo.
    Outcome replace(ByteRange range, std::string_view inserted, bool coalesce, Clock::time_point now);

    // What `replace` makes of an inserted text before the limit: line breaks
    // normalised for a field of one line or many, the characters `filter`
    // refuses dropped, each ill-formed subpart one U+FFFD. It reads nothing of
    // a field, so a paste of megabytes is made ready off the UI thread.
    static std::string prepare(std::string_view inserted, bool multi_line, const Filter& filter);
    // `replace` with a text `prepare` made for this field, of `characters`
    // characters: what is left is the limit and the splice.
    Outcome replace_prepared(ByteRange range, std::string prepared, size_t characters, bool coalesce,
                             Clock::time_point now);

    // Records the way back from an edit (`back`, and the selection before it) as
    // an undo step under the coalescing rule and empties the redo list;
    // `replace` ends this way whenever the text changed.
    void record(Splice back, ByteRange selection_before, bool coalesce, Clock::time_point now);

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
    // Whether the newest entry of `list` holds the whole text it restores (or
    // there is none), so that it does not depend on the committed text.
    static bool anchored(const std::vector<Snapshot>& list);
    // Makes the newest entry of `list` hold the whole text it restores, from
    // `restored`, the committed text, which set_text replaces.
    static void anchor(std::vector<Snapshot>& list, std::string restored);
};

}  // namespace nuvo_component::forms::text::edit

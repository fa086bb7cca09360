#include "components/forms/text/edit.h"

#include <algorithm>

#include "common/utf8.h"

namespace nuvo_component::forms::text::edit {
namespace {

std::string normalise_breaks(std::string_view in, bool multi_line) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (multi_line) {
            if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;  // "\r\n" -> "\n"
            out.push_back(c);
        } else {
            out.push_back(c == '\n' || c == '\r' ? ' ' : c);
        }
    }
    return out;
}

}  // namespace

Splice apply_splice(std::string& text, const Splice& s) {
    // Entries are recorded against the text they apply to; the clamps only keep
    // a broken history from reaching outside the text.
    const size_t at = std::min(s.at, text.size());
    const size_t len = std::min(s.len, text.size() - at);
    Splice undo{at, s.text.size(), text.substr(at, len)};
    text.replace(at, len, s.text);
    return undo;
}

Splice back_to(std::string_view now, std::string_view was) {
    const size_t shorter = std::min(now.size(), was.size());
    size_t head = 0;
    while (head < shorter && now[head] == was[head]) ++head;
    size_t tail = 0;
    while (tail < shorter - head && now[now.size() - 1 - tail] == was[was.size() - 1 - tail]) ++tail;
    return Splice{head, now.size() - head - tail, std::string(was.substr(head, was.size() - head - tail))};
}

bool EditState::is_boundary(size_t offset) const {
    return offset <= text.size() && common::utf8::is_boundary(text, offset);
}

std::string EditState::admit(std::string_view inserted, size_t used, size_t* dropped) const {
    std::string out;
    size_t room = SIZE_MAX;
    if (const auto most = limit()) room = used >= *most ? 0 : *most - used;
    out.reserve(std::min(inserted.size(), room == SIZE_MAX ? inserted.size() : room * 4));
    size_t kept = 0;
    size_t i = 0;
    while (i < inserted.size() && kept < room) {
        // What is kept is the character the filter judged: an ill-formed
        // subpart is stored as its U+FFFD, never as the raw bytes, which a
        // later reader could take for something else (read as Latin-1, a
        // stray 0x9B is the C1 control CSI).
        const char32_t c = common::utf8::decode(inserted, i);
        if (!filter || filter(c)) {
            common::utf8::append(out, c);
            ++kept;
        }
    }
    if (dropped) {
        *dropped = 0;
        while (i < inserted.size()) {
            const char32_t c = common::utf8::decode(inserted, i);
            if (!filter || filter(c)) ++*dropped;
        }
    }
    return out;
}

std::string EditState::prepare(std::string_view inserted, bool multi_line, const Filter& filter) {
    const std::string normalised = normalise_breaks(inserted, multi_line);
    std::string out;
    out.reserve(normalised.size());
    size_t i = 0;
    while (i < normalised.size()) {
        // What is kept is the character the filter judged (see `admit`).
        const char32_t c = common::utf8::decode(normalised, i);
        if (!filter || filter(c)) common::utf8::append(out, c);
    }
    return out;
}

Outcome EditState::replace(ByteRange range, std::string_view inserted, bool coalesce, Clock::time_point now) {
    if (disabled) return Outcome::Nothing;
    std::string prepared = prepare(inserted, rows.has_value(), filter);
    const size_t characters = common::utf8::characters(prepared);
    return replace_prepared(range, std::move(prepared), characters, coalesce, now);
}

Outcome EditState::replace_prepared(ByteRange range, std::string admitted, size_t characters, bool coalesce,
                                    Clock::time_point now) {
    if (disabled) return Outcome::Nothing;
    cut.reset();
    // Only a limit needs the characters that stay, and only when the bytes
    // could be more than it: a character is at least one byte, so counting
    // the whole text on every key is left to texts near their limit.
    if (const auto most = limit(); most && text.size() - range.size() + characters > *most) {
        const size_t used = common::utf8::characters(text) -
                            common::utf8::characters(std::string_view(text).substr(range.start, range.size()));
        const size_t room = used >= *most ? 0 : *most - used;
        if (characters > room) {
            // The prepared text is well-formed: the room-th character ends where the next one starts.
            size_t end = 0, kept = 0;
            while (end < admitted.size() && kept < room) {
                ++end;
                while (end < admitted.size() && (static_cast<unsigned char>(admitted[end]) & 0xC0) == 0x80) ++end;
                ++kept;
            }
            admitted.resize(end);
            cut = Cut{*most, characters - room};
        }
    }
    if (range.empty() && admitted.empty()) return Outcome::Nothing;

    std::optional<Composition> composition = std::exchange(composing, std::nullopt);
    const ByteRange selection_before = composition ? composition->selection : selection;

    // The way back is what the edit touched: the replaced bytes, or, where the
    // new text comes whole from a transform or the committed text differs from
    // `text` by a composition, the stretch where the two differ.
    Splice back;
    size_t caret;
    if (transform) {
        std::string_view base = composition ? std::string_view(composition->text) : std::string_view(text);
        ByteRange replaced = composition ? composition->selection : range;
        auto [next, at] = transform(base, replaced, admitted);
        back = back_to(next, base);
        text = std::move(next);
        caret = std::min(at, text.size());
    } else {
        std::string removed = text.substr(range.start, range.size());
        const bool same = removed == admitted;
        const size_t length = admitted.size();
        // A paste of megabytes into an empty field takes the text as it is, uncopied.
        if (text.empty()) {
            text = std::move(admitted);
        } else {
            text.replace(range.start, range.size(), admitted);
        }
        caret = range.start + length;
        if (composition) {
            back = back_to(text, composition->text);
        } else if (!same) {
            back = Splice{range.start, length, std::move(removed)};
        }
    }
    selection = {caret, caret};
    reversed = false;
    marked.reset();

    if (back.empty()) return Outcome::Collapsed;
    record(std::move(back), selection_before, coalesce, now);
    return Outcome::Changed;
}

void EditState::record(Splice back, ByteRange selection_before, bool coalesce, Clock::time_point now) {
    const bool within = coalesce && history.last_edit && now - *history.last_edit < kCoalesceWindow;
    if (within && !history.undo.empty()) {
        // The run's entry goes back through this edit too, to where the run began.
        history.undo.back().splices.push_back(std::move(back));
    } else {
        history.undo.push_back(Snapshot{{std::move(back)}, selection_before});
    }
    if (coalesce) {
        history.last_edit = now;
    } else {
        history.last_edit.reset();
    }
    history.redo.clear();
}

bool EditState::anchored(const std::vector<Snapshot>& list) {
    if (list.empty()) return true;
    const Snapshot& top = list.back();
    return top.splices.size() == 1 && top.splices[0].at == 0 && top.splices[0].len == std::string::npos;
}

void EditState::anchor(std::vector<Snapshot>& list, std::string restored) {
    Snapshot& top = list.back();
    for (auto it = top.splices.rbegin(); it != top.splices.rend(); ++it) {
        // The way back from here is not needed: only where it leads.
        const size_t at = std::min(it->at, restored.size());
        restored.replace(at, std::min(it->len, restored.size() - at), it->text);
    }
    // The text it came from may have been far longer (a paste taken back).
    if (restored.capacity() > 2 * restored.size() + 64) restored.shrink_to_fit();
    top.splices = {Splice{0, std::string::npos, std::move(restored)}};
}

void EditState::set_text(std::string value) {
    size_t dropped = 0;
    std::string admitted = admit(value, 0, &dropped);
    cut.reset();
    if (dropped > 0) cut = Cut{*limit(), dropped};
    size_t caret;
    if (transform) {
        std::string base(committed());
        auto [next, at] = transform(base, ByteRange{0, base.size()}, admitted);
        admitted = std::move(next);
        caret = std::min(at, admitted.size());
    } else {
        caret = admitted.size();
    }
    // The history stays, and must still lead back from the new text: its
    // newest entries are made whole from the committed text, which goes, so
    // the last of them takes it uncopied (clearing a field of megabytes).
    std::string was = composing ? std::move(composing->text) : std::move(text);
    const bool undo_whole = anchored(history.undo), redo_whole = anchored(history.redo);
    if (!redo_whole) anchor(history.redo, undo_whole ? std::move(was) : was);
    if (!undo_whole) anchor(history.undo, std::move(was));
    text = std::move(admitted);
    selection = {caret, caret};
    marked.reset();
    composing.reset();
}

bool EditState::select(size_t start, size_t end) {
    if (start > end || !is_boundary(start) || !is_boundary(end)) return false;
    selection = {start, end};
    reversed = false;
    return true;
}

bool EditState::restore(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
    if (disabled || from.empty()) return false;
    // The history leads back from the committed text: a composition goes first.
    Snapshot here{{}, committed_selection()};
    if (composing) text = std::move(composing->text);
    composing.reset();
    Snapshot entry = std::move(from.back());
    from.pop_back();
    here.splices.reserve(entry.splices.size());
    for (auto it = entry.splices.rbegin(); it != entry.splices.rend(); ++it) {
        here.splices.push_back(apply_splice(text, *it));
    }
    to.push_back(std::move(here));
    history.last_edit.reset();
    selection = entry.selection;
    reversed = false;
    marked.reset();
    cut.reset();
    return true;
}

bool EditState::undo() { return restore(history.undo, history.redo); }
bool EditState::redo() { return restore(history.redo, history.undo); }

}  // namespace nuvo_component::forms::text::edit

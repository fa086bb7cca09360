#include "components/forms/text/edit.h"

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

bool EditState::is_boundary(size_t offset) const {
    return offset <= text.size() && common::utf8::is_boundary(text, offset);
}

std::string EditState::admit(std::string_view inserted, size_t used) const {
    std::string out;
    out.reserve(inserted.size());
    size_t room = SIZE_MAX;
    if (max_chars) room = used >= *max_chars ? 0 : *max_chars - used;
    size_t kept = 0;
    for (size_t i = 0; i < inserted.size() && kept < room;) {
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
    return out;
}

Outcome EditState::replace(ByteRange range, std::string_view inserted, bool coalesce, Clock::time_point now) {
    if (disabled) return Outcome::Nothing;
    const std::string normalised = normalise_breaks(inserted, rows.has_value());
    const size_t used = common::utf8::characters(text) -
                        common::utf8::characters(std::string_view(text).substr(range.start, range.size()));
    const std::string admitted = admit(normalised, used);
    if (range.empty() && admitted.empty()) return Outcome::Nothing;

    std::optional<Composition> composition = std::exchange(composing, std::nullopt);
    Snapshot before = composition ? Snapshot{composition->text, composition->selection} : Snapshot{text, selection};

    size_t caret;
    if (transform) {
        std::string_view base = composition ? std::string_view(composition->text) : std::string_view(text);
        ByteRange replaced = composition ? composition->selection : range;
        auto [next, at] = transform(base, replaced, admitted);
        text = std::move(next);
        caret = std::min(at, text.size());
    } else {
        text.replace(range.start, range.size(), admitted);
        caret = range.start + admitted.size();
    }
    selection = {caret, caret};
    reversed = false;
    marked.reset();

    if (text == before.text) return Outcome::Collapsed;
    record(std::move(before), coalesce, now);
    return Outcome::Changed;
}

void EditState::record(Snapshot before, bool coalesce, Clock::time_point now) {
    if (coalesce) {
        bool within = history.last_edit && now - *history.last_edit < kCoalesceWindow;
        if (!within) history.undo.push_back(std::move(before));
        history.last_edit = now;
    } else {
        history.undo.push_back(std::move(before));
        history.last_edit.reset();
    }
    history.redo.clear();
}

void EditState::set_text(std::string value) {
    std::string admitted = admit(value, 0);
    size_t caret;
    if (transform) {
        std::string base(committed());
        auto [next, at] = transform(base, ByteRange{0, base.size()}, admitted);
        admitted = std::move(next);
        caret = std::min(at, admitted.size());
    } else {
        caret = admitted.size();
    }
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
    Snapshot current{std::string(committed()), committed_selection()};
    Snapshot entry = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(current));
    history.last_edit.reset();
    text = std::move(entry.text);
    selection = entry.selection;
    reversed = false;
    marked.reset();
    composing.reset();
    return true;
}

bool EditState::undo() { return restore(history.undo, history.redo); }
bool EditState::redo() { return restore(history.redo, history.undo); }

}  // namespace nuvo_component::forms::text::edit

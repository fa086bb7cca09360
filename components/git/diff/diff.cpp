#include "components/git/diff/diff.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "components/git/diff/lines.h"
#include "components/git/diff/myers.h"
#include "components/git/diff/patience.h"
#include "components/git/diff/words.h"

namespace nuvo_component::git::diff {
namespace {

using lines::Op;
using lines::OpKind;

// How long the word refinement of one replaced run may look for its best result.
constexpr auto kRefineDeadline = std::chrono::milliseconds(500);
// All refinements of one diff together stop looking after this long, so that
// a file of many pathological runs cannot hold its caller for minutes; runs
// refined after that are judged on their common start and end alone.
constexpr auto kRefineTotal = std::chrono::seconds(2);
// Replaced runs of more bytes than this, both sides together, are not refined:
// a run that long is a rewrite rather than an edit, and only cutting it into
// words would cost more than the whole line diff (a file whose lines were
// shuffled makes runs of tens of thousands of lines).
constexpr std::size_t kRefineMaxBytes = 256 * 1024;
// Work allowed to the word comparison of one pair in `mark_words` (a few
// milliseconds at most); past it the two lines differ too much for marks to help.
constexpr uint64_t kMarkWordsWork = 500'000;

std::string range_text(std::size_t start, std::size_t count) {
    if (count == 0) return fmt::format("{},0", start);
    if (count == 1) return fmt::format("{}", start + 1);
    return fmt::format("{},{}", start + 1, count);
}

// The unified groups of a script: each holds changes with up to `context`
// equal lines around them; an equal run longer than twice that ends one group
// and starts the next.
std::vector<std::vector<Op>> grouped(std::vector<Op> ops, std::size_t context) {
    std::vector<std::vector<Op>> groups;
    const bool any_change = std::any_of(ops.begin(), ops.end(), [](const Op& o) { return o.kind != OpKind::Equal; });
    if (!any_change) return groups;
    if (ops.front().kind == OpKind::Equal) {
        Op& o = ops.front();
        const std::size_t cut = o.old_len - std::min(o.old_len, context);
        o.old_start += cut, o.new_start += cut, o.old_len -= cut, o.new_len -= cut;
    }
    if (ops.back().kind == OpKind::Equal) {
        Op& o = ops.back();
        o.old_len = o.new_len = std::min(o.old_len, context);
    }
    std::vector<Op> group;
    auto equal = [](std::size_t old_start, std::size_t new_start, std::size_t len) {
        return Op{OpKind::Equal, old_start, len, new_start, len};
    };
    for (const Op& o : ops) {
        // Written so that a context near the top of the range does not wrap.
        if (o.kind == OpKind::Equal && o.old_len > context && o.old_len - context > context) {
            if (context > 0) group.push_back(equal(o.old_start, o.new_start, context));
            groups.push_back(std::move(group));
            group.clear();
            const std::size_t skip = o.old_len - context;
            if (context > 0) group.push_back(equal(o.old_start + skip, o.new_start + skip, context));
            continue;
        }
        if (o.old_len + o.new_len > 0) group.push_back(o);
    }
    groups.push_back(std::move(group));
    std::erase_if(groups, [](const std::vector<Op>& g) {
        return std::none_of(g.begin(), g.end(), [](const Op& o) { return o.kind != OpKind::Equal; });
    });
    return groups;
}

// One side of a replaced run cut into words, each word knowing its line.
struct Words {
    std::vector<uint32_t> ids;
    std::vector<std::size_t> line;    // index into the run's lines of this side
    std::vector<words::Token> where;  // byte span inside that line
};

Words cut(std::span<const std::string_view> text_lines, lines::Interner& interner) {
    Words w;
    for (std::size_t l = 0; l < text_lines.size(); ++l) {
        for (const words::Token& t : words::split(text_lines[l])) {
            w.ids.push_back(interner.id(text_lines[l].substr(t.start, t.end - t.start)));
            w.line.push_back(l);
            w.where.push_back(t);
        }
    }
    return w;
}

// Marks of each line of one side: its maximal runs of changed words, inside the line's bare text.
std::vector<std::vector<Mark>> marks_of(const Words& w, const std::vector<uint8_t>& changed,
                                        std::span<const std::string_view> text_lines) {
    std::vector<std::vector<Mark>> out(text_lines.size());
    for (std::size_t t = 0; t < w.ids.size(); ++t) {
        if (!changed[t]) continue;
        const std::size_t line = w.line[t];
        const std::size_t width = lines::bare(text_lines[line]).size();
        const std::size_t start = std::min(w.where[t].start, width);
        const std::size_t end = std::min(w.where[t].end, width);
        if (start == end) continue;
        auto& marks = out[line];
        if (!marks.empty() && marks.back().end == start) {
            marks.back().end = end;
        } else {
            marks.push_back({start, end});
        }
    }
    return out;
}

DiffLine line_of(std::string_view text, std::optional<std::size_t> old_index, std::optional<std::size_t> new_index,
                 LineKind kind, std::vector<Mark> marks) {
    DiffLine d;
    if (old_index) d.old_line = *old_index + 1;
    if (new_index) d.new_line = *new_index + 1;
    d.text = std::string(lines::bare(text));
    d.kind = kind;
    d.marks = std::move(marks);
    return d;
}

// The lines of one operation, with word marks when it is a replacement whose
// words are similar enough: at least half of all words matched.
void append_lines(const Op& o, std::span<const std::string_view> a, std::span<const std::string_view> b,
                  myers::Clock::time_point refine_until, std::vector<DiffLine>& out) {
    const auto old_lines = a.subspan(o.old_start, o.old_len);
    const auto new_lines = b.subspan(o.new_start, o.new_len);
    std::vector<std::vector<Mark>> old_marks(old_lines.size()), new_marks(new_lines.size());
    auto bytes = [](std::span<const std::string_view> run) {
        std::size_t n = 0;
        for (const auto& l : run) n += l.size();
        return n;
    };
    if (o.kind == OpKind::Replace && bytes(old_lines) + bytes(new_lines) <= kRefineMaxBytes) {
        lines::Interner interner;
        const Words ow = cut(old_lines, interner);
        const Words nw = cut(new_lines, interner);
        const std::size_t total = ow.ids.size() + nw.ids.size();
        // An upper bound first: even if every word of the shorter side matched.
        if (total > 0 && 4 * std::min(ow.ids.size(), nw.ids.size()) >= total) {
            std::vector<uint8_t> oc, nc;
            myers::Limits limits;
            limits.deadline = std::min(myers::Clock::now() + kRefineDeadline, refine_until);
            limits.max_cost = myers::cost_limit(ow.ids.size(), nw.ids.size());
            patience::compare(ow.ids, nw.ids, oc, nc, limits);
            const std::size_t matched = static_cast<std::size_t>(std::count(oc.begin(), oc.end(), 0));
            if (4 * matched >= total) {
                old_marks = marks_of(ow, oc, old_lines);
                new_marks = marks_of(nw, nc, new_lines);
            }
        }
    }
    for (std::size_t i = 0; i < old_lines.size(); ++i) {
        if (o.kind == OpKind::Equal) {
            out.push_back(line_of(old_lines[i], o.old_start + i, o.new_start + i, LineKind::Context, {}));
        } else {
            out.push_back(
                line_of(old_lines[i], o.old_start + i, std::nullopt, LineKind::Removed, std::move(old_marks[i])));
        }
    }
    if (o.kind == OpKind::Equal) return;
    for (std::size_t j = 0; j < new_lines.size(); ++j) {
        out.push_back(line_of(new_lines[j], std::nullopt, o.new_start + j, LineKind::Added, std::move(new_marks[j])));
    }
}

Unchanged unchanged(std::span<const std::string_view> a, std::size_t old_from, std::size_t new_from,
                    std::size_t count) {
    Unchanged u;
    u.lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) u.lines.push_back(same(a[old_from + i], old_from + i, new_from + i));
    return u;
}

}  // namespace

const std::vector<DiffLine>& lines_of(const Stretch& stretch) {
    return std::visit([](const auto& s) -> const std::vector<DiffLine>& { return s.lines; }, stretch);
}

std::vector<DiffLine>& lines_of(Stretch& stretch) {
    return std::visit([](auto& s) -> std::vector<DiffLine>& { return s.lines; }, stretch);
}

bool too_large(std::string_view text) {
    if (text.size() > kMaxTextBytes) return true;
    // Lines as `lines::split` cuts them; one more past the limit is enough.
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); ++lines) {
        if (lines == kMaxTextLines) return true;
        const void* nl = std::memchr(text.data() + at, '\n', text.size() - at);
        at = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) + 1 : text.size();
    }
    return false;
}

std::vector<Stretch> diff(std::string_view old_text, std::string_view new_text, std::size_t context) {
    const auto a = lines::split(old_text);
    const auto b = lines::split(new_text);
    std::vector<Stretch> out;
    std::size_t kept_old = 0, kept_new = 0;
    const auto refine_until = myers::Clock::now() + kRefineTotal;
    for (const auto& group : grouped(lines::ops(a, b), context)) {
        const Op& first = group.front();
        const Op& last = group.back();
        if (first.old_start > kept_old) {
            const std::size_t count = std::min(first.old_start - kept_old, first.new_start - kept_new);
            out.emplace_back(unchanged(a, kept_old, kept_new, count));
        }
        kept_old = last.old_start + last.old_len;
        kept_new = last.new_start + last.new_len;
        Hunk hunk;
        // Every line of the group, context lines once per side at most.
        hunk.lines.reserve((kept_old - first.old_start) + (kept_new - first.new_start));
        hunk.header = fmt::format("@@ -{} +{} @@", range_text(first.old_start, kept_old - first.old_start),
                                  range_text(first.new_start, kept_new - first.new_start));
        for (const Op& o : group) append_lines(o, a, b, refine_until, hunk.lines);
        out.emplace_back(std::move(hunk));
    }
    if (kept_old < a.size()) {
        out.emplace_back(unchanged(a, kept_old, kept_new, std::min(a.size() - kept_old, b.size() - kept_new)));
    }
    return out;
}

Stat stat(std::string_view old_text, std::string_view new_text) {
    const auto a = lines::split(old_text);
    const auto b = lines::split(new_text);
    Stat s;
    for (const Op& o : lines::ops(a, b)) {
        if (o.kind == OpKind::Equal) continue;
        s.added += o.new_len;
        s.removed += o.old_len;
    }
    return s;
}

DiffLine same(std::string_view line, std::size_t old_index, std::size_t new_index) {
    return line_of(line, old_index, new_index, LineKind::Context, {});
}

std::vector<Place> pair_places(const std::vector<DiffLine>& lines) {
    std::vector<Place> out;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].kind == LineKind::Context) {
            out.emplace_back(i, i);
            ++i;
            continue;
        }
        std::size_t k = 0, l = 0;
        while (i + k < lines.size() && lines[i + k].kind == LineKind::Removed) ++k;
        while (i + k + l < lines.size() && lines[i + k + l].kind == LineKind::Added) ++l;
        for (std::size_t m = 0; m < std::max(k, l); ++m) {
            out.emplace_back(m < k ? std::optional(i + m) : std::nullopt,
                             m < l ? std::optional(i + k + m) : std::nullopt);
        }
        i += k + l;
    }
    return out;
}

void mark_words(std::vector<DiffLine>& lines) {
    for (const auto& [left, right] : pair_places(lines)) {
        if (!left || !right || *left == *right) continue;
        DiffLine& removed = lines[*left];
        DiffLine& added = lines[*right];
        if (removed.text.size() > kMarkWordsMaxBytes || added.text.size() > kMarkWordsMaxBytes) continue;

        const auto old_tokens = words::split(removed.text);
        const auto new_tokens = words::split(added.text);
        lines::Interner interner;
        std::vector<uint32_t> old_ids, new_ids;
        for (const auto& t : old_tokens)
            old_ids.push_back(interner.id(std::string_view(removed.text).substr(t.start, t.end - t.start)));
        for (const auto& t : new_tokens)
            new_ids.push_back(interner.id(std::string_view(added.text).substr(t.start, t.end - t.start)));
        std::vector<uint8_t> oc, nc;
        myers::Limits limits;
        limits.max_work = kMarkWordsWork;
        if (myers::compare(old_ids, new_ids, oc, nc, limits) == myers::Outcome::Coarse) continue;

        std::vector<Mark> old_marks, new_marks;
        bool shared_word = false;
        for (const auto& op : lines::runs(oc, nc)) {
            for (std::size_t t = op.old_start; t < op.old_start + op.old_len; ++t) {
                const auto& tok = old_tokens[t];
                const bool is_blank =
                    words::blank(std::string_view(removed.text).substr(tok.start, tok.end - tok.start));
                if (op.kind == OpKind::Equal) {
                    shared_word = shared_word || !is_blank;
                } else if (!is_blank) {
                    old_marks.push_back({tok.start, tok.end});
                }
            }
            if (op.kind == OpKind::Equal) continue;
            for (std::size_t t = op.new_start; t < op.new_start + op.new_len; ++t) {
                const auto& tok = new_tokens[t];
                if (!words::blank(std::string_view(added.text).substr(tok.start, tok.end - tok.start))) {
                    new_marks.push_back({tok.start, tok.end});
                }
            }
        }
        if (!shared_word) continue;
        removed.marks = std::move(old_marks);
        added.marks = std::move(new_marks);
    }
}

}  // namespace nuvo_component::git::diff

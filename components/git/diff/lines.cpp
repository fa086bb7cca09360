#include "components/git/diff/lines.h"

#include <algorithm>
#include <cstring>

#include "components/git/diff/myers.h"

namespace nuvo_component::git::lines {
namespace {

uint64_t hash_bytes(std::string_view s) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = 0x2545F4914F6CDD1Dull ^ (s.size() * kMul);
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, s.data() + i, s.size() - i);
    h = (h ^ tail) * kMul;
    h ^= h >> 32;
    return h;
}

// A run of changed lines in one text, [start, end); an empty one sits
// between two unchanged lines. The n-th run of one text stands beside the n-th
// run of the other: the same unchanged lines come before both.
struct Group {
    std::size_t start = 0, end = 0;
};

// One text's change mask with a zero past its end, and the operations that
// move its runs while the other text's run beside it follows.
class Side {
public:
    Side(std::span<const uint32_t> ids, std::vector<uint8_t>& changed) : ids_(ids), changed_(changed) {}

    Group first() const {
        Group g;
        while (g.end < ids_.size() && changed_[g.end]) ++g.end;
        return g;
    }
    bool next(Group& g) const {
        if (g.end >= ids_.size()) return false;
        g.start = g.end + 1;
        g.end = g.start;
        while (g.end < ids_.size() && changed_[g.end]) ++g.end;
        return true;
    }
    bool previous(Group& g) const {
        if (g.start == 0) return false;
        g.end = g.start - 1;
        g.start = g.end;
        while (g.start > 0 && changed_[g.start - 1]) --g.start;
        return true;
    }
    // The unchanged line after the run equals its first line: the run moves
    // down one line, and joins the run that follows when they touch.
    bool slide_down(Group& g) {
        if (g.end >= ids_.size() || ids_[g.start] != ids_[g.end]) return false;
        changed_[g.start++] = 0;
        changed_[g.end++] = 1;
        while (g.end < ids_.size() && changed_[g.end]) ++g.end;
        return true;
    }
    bool slide_up(Group& g) {
        if (g.start == 0 || ids_[g.start - 1] != ids_[g.end - 1]) return false;
        changed_[--g.start] = 1;
        changed_[--g.end] = 0;
        while (g.start > 0 && changed_[g.start - 1]) --g.start;
        return true;
    }

private:
    std::span<const uint32_t> ids_;
    std::vector<uint8_t>& changed_;
};

// Each run of `self` goes down as far as it can, merging with the runs it
// meets, and then back up until the other text's run beside it is not empty,
// when it met such a place on the way: a deletion and an insertion at the same
// place read as one replacement.
void compact(Side self, Side other) {
    Group g = self.first();
    Group go = other.first();
    for (;;) {
        if (g.end != g.start) {
            std::size_t size;
            std::size_t earliest_end;
            std::optional<std::size_t> beside_other;
            do {
                size = g.end - g.start;
                while (self.slide_up(g)) other.previous(go);
                earliest_end = g.end;
                beside_other = go.end != go.start ? std::optional(g.end) : std::nullopt;
                while (self.slide_down(g)) {
                    other.next(go);
                    if (go.end != go.start) beside_other = g.end;
                }
            } while (size != g.end - g.start);
            if (g.end != earliest_end && beside_other) {
                while (go.end == go.start && g.end > *beside_other) {
                    self.slide_up(g);
                    other.previous(go);
                }
            }
        }
        if (!self.next(g)) break;
        other.next(go);
    }
}

}  // namespace

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const void* nl = std::memchr(text.data() + start, '\n', text.size() - start);
        const std::size_t end =
            nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) + 1 : text.size();
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    return out;
}

std::string_view bare(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

Interner::Interner(std::size_t expected) {
    std::size_t capacity = 1024;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.resize(capacity);
    texts_.reserve(expected);
}

uint32_t Interner::id(std::string_view text) {
    if ((texts_.size() + 1) * 2 > slots_.size()) grow();
    const uint64_t full = hash_bytes(text);
    const auto h = static_cast<uint32_t>(full >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = full & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.id == UINT32_MAX) {
            s = Slot{h, static_cast<uint32_t>(texts_.size())};
            texts_.push_back(text);
            return s.id;
        }
        if (s.hash == h && texts_[s.id] == text) return s.id;
    }
}

void Interner::grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (uint32_t id = 0; id < texts_.size(); ++id) {
        std::size_t i = hash_bytes(texts_[id]) & mask;
        while (slots_[i].id != UINT32_MAX) i = (i + 1) & mask;
        slots_[i] = Slot{static_cast<uint32_t>(hash_bytes(texts_[id]) >> 32), id};
    }
}

std::vector<Op> runs(const std::vector<uint8_t>& a_changed, const std::vector<uint8_t>& b_changed) {
    std::vector<Op> out;
    const std::size_t n = a_changed.size(), m = b_changed.size();
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        const std::size_t i0 = i, j0 = j;
        while (i < n && j < m && !a_changed[i] && !b_changed[j]) ++i, ++j;
        if (i > i0) {
            out.push_back({OpKind::Equal, i0, i - i0, j0, j - j0});
            continue;
        }
        while (i < n && a_changed[i]) ++i;
        while (j < m && b_changed[j]) ++j;
        if (i == i0 && j == j0) {
            // Unpaired unchanged lines cannot come from one script; treat the rest as changed.
            i = n;
            j = m;
        }
        const OpKind kind = i == i0 ? OpKind::Insert : j == j0 ? OpKind::Delete : OpKind::Replace;
        out.push_back({kind, i0, i - i0, j0, j - j0});
    }
    return out;
}

std::vector<Op> ops(std::span<const std::string_view> a, std::span<const std::string_view> b) {
    Interner interner(a.size() + b.size() / 8);
    std::vector<uint32_t> ida(a.size()), idb(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ida[i] = interner.id(a[i]);
    // Most lines of the new text are the old line at the place the walk has
    // reached, which a comparison of neighbouring memory confirms; only the
    // others go through the table. After one that does, the walk moves on past
    // the old line it matched when that lies just ahead (a deleted or replaced
    // line), and stays where it was otherwise (an inserted line).
    std::size_t at = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (at < a.size() && b[j] == a[at]) {
            idb[j] = ida[at++];
            continue;
        }
        idb[j] = interner.id(b[j]);
        for (std::size_t k = at; k < std::min(at + 3, a.size()); ++k) {
            if (ida[k] == idb[j]) {
                at = k + 1;
                break;
            }
        }
    }

    // Lines found on one side only are changed whatever the script; the rest go to Myers.
    std::vector<uint8_t> in_a(interner.size(), 0), in_b(interner.size(), 0);
    for (uint32_t id : ida) in_a[id] = 1;
    for (uint32_t id : idb) in_b[id] = 1;
    std::vector<uint32_t> ka, kb, at_a, at_b;
    ka.reserve(ida.size()), at_a.reserve(ida.size()), kb.reserve(idb.size()), at_b.reserve(idb.size());
    for (std::size_t i = 0; i < ida.size(); ++i) {
        if (in_b[ida[i]]) ka.push_back(ida[i]), at_a.push_back(static_cast<uint32_t>(i));
    }
    for (std::size_t j = 0; j < idb.size(); ++j) {
        if (in_a[idb[j]]) kb.push_back(idb[j]), at_b.push_back(static_cast<uint32_t>(j));
    }
    std::vector<uint8_t> kept_a, kept_b;
    myers::Limits limits;
    limits.max_cost = myers::cost_limit(ka.size(), kb.size());
    myers::compare(ka, kb, kept_a, kept_b, limits);

    std::vector<uint8_t> changed_a(ida.size(), 1), changed_b(idb.size(), 1);
    for (std::size_t i = 0; i < ka.size(); ++i) changed_a[at_a[i]] = kept_a[i];
    for (std::size_t j = 0; j < kb.size(); ++j) changed_b[at_b[j]] = kept_b[j];

    compact(Side(ida, changed_a), Side(idb, changed_b));
    compact(Side(idb, changed_b), Side(ida, changed_a));
    return runs(changed_a, changed_b);
}

}  // namespace nuvo_component::git::lines

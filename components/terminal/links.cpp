#include "components/terminal/links.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "common/utf8.h"

namespace nuvo_component::terminal::links {
namespace {

// Each try of the URL pattern ends at the first character no URL holds, and
// nothing follows its one repeat, so the search costs the line's length.
constexpr std::string_view kUrlPattern = R"(\b(?:https?|file)://[^\s<>"'`]++)";
// A path is found in the runs of the characters it is made of (word
// characters, ".", "-" and "/") by the scanner below; a repeat that gives
// nothing back finds each run once.
constexpr std::string_view kRunPattern = R"([\w./-]++)";
// A line and a column after a path's name, tried where the name ends.
constexpr std::string_view kSuffixPattern = R"((?::(\d++))?(?::(\d++))?)";

// None of the patterns backtracks; the limit only keeps a mistake in one from freezing the caller.
constexpr uint32_t kMatchLimit = 1'000'000;

struct Patterns {
    pcre2_code* url = nullptr;
    pcre2_code* run = nullptr;
    pcre2_code* suffix = nullptr;
    pcre2_match_context* context = nullptr;
};

[[noreturn]] void invariant(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

pcre2_code* compile(std::string_view pattern, const char* failure, uint32_t options = 0) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP | options, &error, &offset, nullptr);
    if (!code) invariant(failure);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without JIT the interpreter runs the same patterns
    return code;
}

const Patterns& patterns() {
    static const Patterns p = [] {
        Patterns out;
        out.url = compile(kUrlPattern, "the URL pattern compiles");
        out.run = compile(kRunPattern, "the path characters' pattern compiles");
        out.suffix = compile(kSuffixPattern, "the line and column pattern compiles", PCRE2_ANCHORED);
        out.context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(out.context, kMatchLimit);
        return out;
    }();
    return p;
}

struct MatchData {
    explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* data;
};

// Calls `hit(ovector, pairs)` for every non-overlapping match, left to right;
// it returns where the search goes on, at or after the match's end.
template <class Hit>
void each_match(const pcre2_code* code, std::string_view text, Hit hit) {
    MatchData md(code);
    std::size_t at = 0;
    // The first match checks the whole text is UTF-8; checking it again for
    // every later match would make a long line's matches cost its square.
    uint32_t options = 0;
    while (at <= text.size()) {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), at, options, md.data,
                                   patterns().context);
        if (rc < 0) return;  // no match, a limit, or text that is not UTF-8: no more links
        options = PCRE2_NO_UTF_CHECK;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
        if (ov[0] == PCRE2_UNSET) invariant("a capture has its match");
        const std::size_t next = hit(ov, rc);
        at = next > ov[0] ? next : ov[0] + 1;
        // Stay on a character boundary after an empty match.
        at = common::utf8::ceil_boundary(text, at);
    }
}

std::optional<uint32_t> number(std::string_view digits) {
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return v;
}

// Inside a run of path characters every byte but these belongs to a word character.
bool word_byte(char c) { return c != '/' && c != '.' && c != '-'; }

// Where the name in the piece [from, to) ends when it has an extension: the
// last "." with something before it and a word character after it, then the
// word characters after that dot.
std::optional<std::size_t> name_end(std::string_view text, std::size_t from, std::size_t to) {
    for (std::size_t dot = to >= 2 ? to - 2 : from; dot > from && dot + 1 < to; --dot) {
        if (text[dot] != '.' || !word_byte(text[dot + 1])) continue;
        std::size_t end = dot + 1;
        while (end < to && word_byte(text[end])) ++end;
        return end;
    }
    return std::nullopt;
}

struct PathHit {
    std::size_t start;
    std::size_t name_end;
};

// The first path in [from, to), which holds only path characters. Split at
// its slashes the text is a row of pieces; a path is folders (non-empty
// pieces, each followed by a slash) and then a name with an extension, so it
// lies in one stretch of non-empty pieces. It starts at the stretch (or at
// the slash before it, or at "~/" when `home` says a "~" stands before
// `from`), takes as many folders as it can, and ends in the last piece of the
// stretch after its first whose name has an extension. Each stretch is read
// once forward and once back, so the cost is the text's length.
std::optional<PathHit> first_path(std::string_view text, std::size_t from, std::size_t to, bool home) {
    std::size_t piece = from;
    while (piece < to) {
        if (text[piece] == '/') {
            ++piece;
            continue;
        }
        // The stretch of non-empty pieces from `piece`: it ends at the end of
        // the text, at a slash closing it, or before "//".
        std::size_t end = piece;
        std::size_t pieces = 1;
        while (true) {
            while (end < to && text[end] != '/') ++end;
            if (end + 1 >= to || text[end + 1] == '/') break;
            ++end;
            ++pieces;
        }
        if (pieces >= 2) {
            // The pieces after the first, from the last back.
            std::size_t stop = end;
            for (std::size_t left = pieces - 1; left > 0; --left) {
                std::size_t begin = stop;
                while (text[begin - 1] != '/') --begin;
                if (const auto name = name_end(text, begin, stop)) {
                    std::size_t start = piece;
                    if (start > from) {
                        --start;                             // the slash before the stretch is the root
                        if (start == from && home) --start;  // and "~/" the home folder
                    }
                    return PathHit{start, *name};
                }
                stop = begin - 1;
            }
        }
        piece = end;
    }
    return std::nullopt;
}

}  // namespace

std::string_view trimmed(std::string_view url) {
    // The brackets are counted once and kept up to date as the end is cut, so
    // a long address ending in many closing brackets costs its length.
    std::ptrdiff_t round = std::count(url.begin(), url.end(), ')') - std::count(url.begin(), url.end(), '(');
    std::ptrdiff_t square = std::count(url.begin(), url.end(), ']') - std::count(url.begin(), url.end(), '[');
    while (!url.empty()) {
        const char last = url.back();
        if (std::string_view(".,!:;?").find(last) != std::string_view::npos) {
            url.remove_suffix(1);
            continue;
        }
        // A closing bracket goes while the address has more of them than openers.
        std::ptrdiff_t* unmatched = last == ')' ? &round : last == ']' ? &square : nullptr;
        if (unmatched && *unmatched > 0) {
            --*unmatched;
            url.remove_suffix(1);
            continue;
        }
        break;
    }
    return url;
}

std::vector<Link> links(std::string_view line) {
    const Patterns& p = patterns();
    std::vector<Link> out;
    each_match(p.url, line, [&](const PCRE2_SIZE* ov, int) {
        const std::string_view hit = trimmed(line.substr(ov[0], ov[1] - ov[0]));
        out.push_back(Link{ov[0], ov[0] + hit.size(), Url{}, std::string(hit)});
        return ov[1];
    });
    // Both kinds come left to right, so the addresses a path may start inside are passed once.
    const std::size_t urls = out.size();
    std::size_t u = 0;
    MatchData suffix(p.suffix);
    const auto found = [&](std::size_t start, std::size_t name) {
        // The line and column, when the name is followed by them. The run search checked the text is UTF-8.
        const int pairs = pcre2_match(p.suffix, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), name,
                                      PCRE2_NO_UTF_CHECK, suffix.data, p.context);
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(suffix.data);
        const std::size_t end = pairs > 0 ? ov[1] : name;
        while (u < urls && out[u].end <= start) ++u;
        if (u < urls && out[u].start <= start) return end;
        Path kind;
        for (int group = 1; group < pairs && group <= 2; ++group) {
            if (ov[2 * group] == PCRE2_UNSET) continue;
            const std::string_view digits = line.substr(ov[2 * group], ov[2 * group + 1] - ov[2 * group]);
            (group == 1 ? kind.line : kind.column) = number(digits);
        }
        out.push_back(Link{start, end, kind, std::string(line.substr(start, name - start))});
        return end;
    };
    each_match(p.run, line, [&](const PCRE2_SIZE* ov, int) -> std::size_t {
        const std::size_t to = ov[1];
        std::size_t from = ov[0];
        bool home = from > 0 && line[from - 1] == '~';
        while (const auto hit = first_path(line, from, to, home)) {
            const std::size_t end = found(hit->start, hit->name_end);
            // A line number reaches past the run; otherwise the rest of the run is searched again.
            if (end >= to) return end;
            from = end;
            home = false;
        }
        return to;
    });
    std::stable_sort(out.begin(), out.end(), [](const Link& a, const Link& b) { return a.start < b.start; });
    return out;
}

}  // namespace nuvo_component::terminal::links

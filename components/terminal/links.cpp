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

constexpr std::string_view kUrlPattern = R"(\b(?:https?|file)://[^\s<>"'`]+)";
constexpr std::string_view kPathPattern = R"((?:\.{1,2}/|/|~/)?(?:[\w.-]+/)+[\w.-]+\.\w+(?::(\d+))?(?::(\d+))?)";

// Backtracking over long runs of dots and slashes is bounded, so one line cannot freeze the caller.
constexpr uint32_t kMatchLimit = 1'000'000;

struct Patterns {
    pcre2_code* url = nullptr;
    pcre2_code* path = nullptr;
    pcre2_match_context* context = nullptr;
};

[[noreturn]] void invariant(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

pcre2_code* compile(std::string_view pattern, const char* failure) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
    if (!code) invariant(failure);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without JIT the interpreter runs the same patterns
    return code;
}

const Patterns& patterns() {
    static const Patterns p = [] {
        Patterns out;
        out.url = compile(kUrlPattern, "the URL pattern compiles");
        out.path = compile(kPathPattern, "the path pattern compiles");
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

// Calls `hit(ovector, pairs)` for every non-overlapping match, left to right.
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
        hit(ov, rc);
        at = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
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

}  // namespace

std::string_view trimmed(std::string_view url) {
    while (!url.empty()) {
        const char last = url.back();
        if (std::string_view(".,!:;?").find(last) != std::string_view::npos) {
            url.remove_suffix(1);
            continue;
        }
        if (last == ')' || last == ']') {
            const char open = last == ')' ? '(' : '[';
            const auto closing = std::count(url.begin(), url.end(), last);
            const auto opening = std::count(url.begin(), url.end(), open);
            if (closing > opening) {
                url.remove_suffix(1);
                continue;
            }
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
    });
    // Both kinds come left to right, so the addresses a path may start inside are passed once.
    const std::size_t urls = out.size();
    std::size_t u = 0;
    each_match(p.path, line, [&](const PCRE2_SIZE* ov, int pairs) {
        const std::size_t start = ov[0];
        while (u < urls && out[u].end <= start) ++u;
        if (u < urls && out[u].start <= start) return;
        Path kind;
        std::size_t suffix = 0;
        for (int group = 1; group <= 2; ++group) {
            if (group >= pairs || ov[2 * group] == PCRE2_UNSET) continue;
            const std::string_view digits = line.substr(ov[2 * group], ov[2 * group + 1] - ov[2 * group]);
            (group == 1 ? kind.line : kind.column) = number(digits);
            suffix += digits.size() + 1;
        }
        const std::string_view whole = line.substr(start, ov[1] - start);
        out.push_back(Link{start, ov[1], kind, std::string(whole.substr(0, whole.size() - suffix))});
    });
    std::stable_sort(out.begin(), out.end(), [](const Link& a, const Link& b) { return a.start < b.start; });
    return out;
}

}  // namespace nuvo_component::terminal::links

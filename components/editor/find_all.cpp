#include "components/editor/find_all.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

#include <chrono>
#include <memory>

#include "common/utf8.h"

namespace nuvo_component::editor::find {
namespace {

// Nesting of groups and repetitions deeper than this is refused at compile time.
constexpr uint32_t kNestLimit = 250;
// Backtracking budget per search start: generous for real searches over megabytes
// of terminal text, yet a catastrophic pattern stops in well under a second.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimitKiB = 64 * 1024;
// The engine's limits count afresh at every start position, so a pattern that is
// merely slow at each position (\w{1,2000}! over megabytes of letters) would
// still take minutes in one call. Each call may therefore start matches only
// within a window of this many bytes (a match itself may run past it), and the
// search stops with an error once the whole of it has taken this long.
constexpr size_t kStartWindow = 16 * 1024;
constexpr auto kSearchBudget = std::chrono::milliseconds(1500);

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
struct CompileContextFree {
    void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
};

std::string error_text(int code) {
    PCRE2_UCHAR buffer[256];
    int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (n < 0) return fmt::format("regular expression error {}", code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

// Length of the UTF-8 character starting at `p` (1 for a stray byte, so scanning always advances).
size_t char_len(std::string_view text, size_t p) {
    auto b = static_cast<unsigned char>(text[p]);
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    return std::min(len, text.size() - p);
}

}  // namespace

std::string escape(std::string_view query) {
    std::string out;
    out.reserve(query.size() * 2);
    for (char c : query) {
        auto u = static_cast<unsigned char>(c);
        // Any ASCII character that is not a letter, digit or underscore may be escaped; letters and
        // digits must not be, as "\d" or "\1" mean something. Bytes of other characters pass as they are.
        bool plain =
            u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
        if (!plain && u != '\0') out.push_back('\\');
        if (u == '\0') {
            out += "\\x{0}";
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::expected<std::vector<ByteRange>, std::string> find_all(std::string_view text, std::string_view query,
                                                            FindOptions options) {
    std::vector<ByteRange> ranges;
    if (query.empty()) return ranges;

    std::string pattern = options.regex ? std::string(query) : escape(query);
    if (options.word) pattern = fmt::format("\\b(?:{})\\b", pattern);

    std::unique_ptr<pcre2_compile_context, CompileContextFree> cctx(pcre2_compile_context_create(nullptr));
    pcre2_set_newline(cctx.get(), PCRE2_NEWLINE_LF);
    pcre2_set_parens_nest_limit(cctx.get(), kNestLimit);

    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE | PCRE2_USE_OFFSET_LIMIT;
    if (!options.case_) flags |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_code, CodeFree> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                                                             pattern.size(), flags, &error, &offset, cctx.get()));
    if (!code) return std::unexpected(error_text(error));
    // The JIT is an optimisation only; without it the interpreter gives the same matches.
    pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);

    std::unique_ptr<pcre2_match_context, MatchContextFree> mctx(pcre2_match_context_create(nullptr));
    pcre2_set_match_limit(mctx.get(), kMatchLimit);
    pcre2_set_depth_limit(mctx.get(), kDepthLimitKiB);
    std::unique_ptr<pcre2_match_data, MatchDataFree> md(pcre2_match_data_create_from_pattern(code.get(), nullptr));

    ranges.reserve(4);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    // The text comes from terminal lines and may hold invalid UTF-8; it is checked once here,
    // then every search starts on a character boundary.
    uint32_t match_flags = 0;
    size_t start = 0;
    bool checked = false;
    const auto deadline = std::chrono::steady_clock::now() + kSearchBudget;
    while (start <= text.size()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return std::unexpected(std::string("the search takes too long for this pattern"));
        }
        // The first call checks the UTF-8 of everything from its start to the end.
        const size_t window_end = std::min(common::utf8::ceil_boundary(text, start + kStartWindow), text.size());
        pcre2_set_offset_limit(mctx.get(), window_end);
        int rc = pcre2_match(code.get(), subject, text.size(), start, match_flags | (checked ? PCRE2_NO_UTF_CHECK : 0),
                             md.get(), mctx.get());
        checked = true;
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (window_end >= text.size()) break;
            start = window_end;
            continue;
        }
        if (rc < 0) {
            if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) {
                return std::unexpected(fmt::format("the text is not valid UTF-8: {}", error_text(rc)));
            }
            return std::unexpected(error_text(rc));
        }
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
        size_t s = ov[0], e = ov[1];
        if (e > s) {
            ranges.push_back({s, e});
            start = e;
        } else {
            // An empty match is skipped; the next search begins one character on.
            if (e >= text.size()) break;
            start = e + char_len(text, e);
        }
    }
    return ranges;
}

}  // namespace nuvo_component::editor::find

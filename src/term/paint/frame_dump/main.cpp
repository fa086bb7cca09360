// framedump: feeds a byte stream to the engine and prints the render's snapshot of
// the screen (rows, styled runs, cells painted alone, cursor) in a theme's colours.
//
//   framedump [-c COLUMNS] [-l LINES] [-t THEME] [FILE]

#include "src/term/paint/frame_dump/frame_dump.h"
#include "src/themes/builtin/themes.h"
#include "vt/term.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "usage: framedump [-c COLUMNS] [-l LINES] [-t THEME] [FILE]\n"
    "  -c N       screen width in cells (default 80, at most 1000)\n"
    "  -l N       screen height in lines (default 24, at most 1000)\n"
    "  -t THEME   built-in theme id (default: the first of the list)\n";

// Accepts a decimal number from 1 to 1000 that fills the whole text. "80x" stops the parse early
// and is refused, as are "", "-5", "0" and "1001"; out keeps its old value on failure.
bool count(const char* text, uint32_t& out) {
    std::string_view s = text;
    uint32_t v = 0;
    auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (err != std::errc() || end != s.data() + s.size() || v == 0 || v > 1000) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nuvoterminal;
    uint32_t columns = 80, lines = 24;
    std::string theme, file = "-";
    // An option that takes a value checks that one follows before stepping onto it, so a trailing
    // "-c" leads to the usage text instead of reading past the arguments. If several files are
    // named, the last one counts.
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        bool ok = true;
        if (a == "-c")
            ok = i + 1 < argc && count(argv[++i], columns);
        else if (a == "-l")
            ok = i + 1 < argc && count(argv[++i], lines);
        else if (a == "-t")
            ok = i + 1 < argc && !(theme = argv[++i]).empty();
        else if (a == "-h" || a == "--help")
            ok = false;
        else
            file = a;
        if (!ok) {
            // fputs needs a terminating NUL, which a string_view does not promise; this one views
            // a whole literal, so data() ends in one.
            std::fputs(kUsage.data(), stderr);
            return 2;
        }
    }
    const auto& schemes = themes::all();
    const themes::Scheme* scheme = &schemes.front();
    if (!theme.empty()) {
        // Cleared before the search so that an unknown id is reported instead of quietly falling
        // back to the first theme.
        scheme = nullptr;
        for (const auto& s : schemes) {
            if (s.id == theme) scheme = &s;
        }
        if (!scheme) {
            std::fprintf(stderr, "framedump: no theme %s\n", theme.c_str());
            return 2;
        }
    }
    FILE* in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "framedump: cannot open %s\n", file.c_str());
        return 1;
    }
    vt::Term term(vt::TermSize{columns, lines}, vt::Options{}, nullptr);
    // Input goes to the engine in pieces of up to 64 KiB, so a piece can end inside an escape
    // sequence or a multi-byte character.
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) term.advance(std::string_view(buffer, n));
    if (in != stdin) std::fclose(in);
    // The ink is made after the last byte is fed, because the stream itself may set entries of the
    // colour table.
    const auto ink = term::ink::Ink::make(*scheme, term.colors());
    std::string out = term::frame::dump(term::frame::frame(term, ink, {}));
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

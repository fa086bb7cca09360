// vtdump: feeds a byte stream to the engine and prints the screen as text, so
// that the engine can be compared with other emulators fed the same stream.
//
//   vtdump [-c COLUMNS] [-l LINES] [-s] [-a] [FILE]
//
// Reads FILE, or standard input when FILE is absent or "-". Prints each screen
// line with its trailing blanks trimmed; -s prints the scrollback above the
// screen; -a follows each line with its runs of styled cells.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "vt/term.h"
#include "vt/vtdump/screen_dump.h"

namespace {

constexpr std::string_view kUsage =
    "usage: vtdump [-c COLUMNS] [-l LINES] [-s] [-a] [FILE]\n"
    "Feeds FILE (or standard input) to the terminal engine and prints the screen.\n"
    "  -c, --columns N      screen width in cells (default 80)\n"
    "  -l, --lines N        screen height in lines (default 24)\n"
    "  -s, --scrollback     print the scrollback above the screen\n"
    "  -a, --attributes     after each line, print its styled runs\n"
    "      --history N      scrollback lines kept (default 10000)\n"
    "  -h, --help           print this and exit\n";

struct Args {
    uint32_t columns = 80;
    uint32_t lines = 24;
    uint32_t history = 10000;
    bool scrollback = false;
    bool attributes = false;
    std::string file = "-";
};

// A count from 1 to `max`; anything else is refused.
bool parse_count(std::string_view text, uint32_t max, uint32_t& out, bool zero_ok = false) {
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max || (value == 0 && !zero_ok))
        return false;
    out = value;
    return true;
}

enum class Parsed { Run, Help, Refused };

Parsed parse_args(int argc, char** argv, Args& args) {
    bool have_file = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](uint32_t max, uint32_t& out, bool zero_ok = false) {
            return i + 1 < argc && parse_count(argv[++i], max, out, zero_ok);
        };
        if (arg == "-h" || arg == "--help") {
            return Parsed::Help;
        } else if (arg == "-c" || arg == "--columns") {
            if (!value(10000, args.columns)) return Parsed::Refused;
        } else if (arg == "-l" || arg == "--lines") {
            if (!value(10000, args.lines)) return Parsed::Refused;
        } else if (arg == "--history") {
            if (!value(10'000'000, args.history, true)) return Parsed::Refused;
        } else if (arg == "-s" || arg == "--scrollback") {
            args.scrollback = true;
        } else if (arg == "-a" || arg == "--attributes") {
            args.attributes = true;
        } else if ((arg.starts_with("-") && arg != "-") || have_file) {
            return Parsed::Refused;
        } else {
            args.file = arg;
            have_file = true;
        }
    }
    return Parsed::Run;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    switch (parse_args(argc, argv, args)) {
        case Parsed::Run: break;
        case Parsed::Help: std::fputs(kUsage.data(), stdout); return 0;
        case Parsed::Refused: std::fputs(kUsage.data(), stderr); return 2;
    }

    std::FILE* in = stdin;
    if (args.file != "-") {
        in = std::fopen(args.file.c_str(), "rb");
        if (in == nullptr) {
            std::fprintf(stderr, "vtdump: cannot read %s: %s\n", args.file.c_str(), std::strerror(errno));
            return 1;
        }
    }

    vt::Options options;
    options.scrollback_lines = args.history;
    vt::Term term(vt::TermSize{args.columns, args.lines}, options, nullptr);
    // Fed in chunks, so a stream of any length runs in bounded memory.
    auto chunk = std::make_unique<uint8_t[]>(1 << 16);
    while (true) {
        const std::size_t got = std::fread(chunk.get(), 1, 1 << 16, in);
        if (got > 0) term.advance(std::span<const uint8_t>(chunk.get(), got));
        if (got < (1 << 16)) break;
    }
    const bool failed = std::ferror(in) != 0;
    if (in != stdin) std::fclose(in);
    if (failed) {
        std::fprintf(stderr, "vtdump: cannot read %s\n", args.file.c_str());
        return 1;
    }

    const vt::Line first = args.scrollback ? term.topmost_line() : vt::Line{0};
    std::string out;
    for (vt::Line l = first; l <= term.bottommost_line(); l = l + 1) {
        out += vt::dump::line_text(term, l);
        out += '\n';
        if (args.attributes) out += vt::dump::line_attributes(term, l);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

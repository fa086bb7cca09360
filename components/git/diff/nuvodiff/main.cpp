// nuvodiff: prints the kit's diff of two files as unified text, so that the
// kit's line diff can be compared with `git diff --no-index` from outside.
//
//   nuvodiff OLD NEW [--context N] [--words]
//
// Prints "--- OLD" and "+++ NEW", then every hunk: its header and its lines,
// each with its sign and its bytes as they are in the file, and git's
// "\ No newline at end of file" after a last line without one. --words wraps
// the marked words of changed lines in [-...-] (removed) and {+...+} (added).
// Exits with 0 when the files are equal, 1 when they differ, 2 on trouble; a
// file past the kit's limits (8 MiB, 500,000 lines) is trouble, refused with a
// message before it is read whole.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "components/git/diff/diff.h"
#include "components/git/diff/lines.h"

namespace {

using namespace nuvo_component::git;

constexpr std::string_view kUsage =
    "usage: nuvodiff OLD NEW [--context N] [--words]\n"
    "  --context N   unchanged lines around each change (default 3)\n"
    "  --words       mark the changed words of changed lines\n";

struct Args {
    std::string old_file;
    std::string new_file;
    std::size_t context = 3;
    bool words = false;
};

bool parse_args(int argc, char** argv, Args& args) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--context" || arg == "-U") {
            if (i + 1 >= argc) return false;
            const std::string_view n = argv[++i];
            const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), args.context);
            if (error != std::errc() || end != n.data() + n.size()) return false;
        } else if (arg == "--words") {
            args.words = true;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return false;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.size() != 2) return false;
    args.old_file = files[0];
    args.new_file = files[1];
    return true;
}

enum class Read : uint8_t { Ok, Failed, TooLarge };

Read read_file(const std::string& path, std::string& out) {
    // A regular file's size first, so that a huge one is never read; a pipe's is found by reading.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error) &&
        std::filesystem::file_size(path, error) > diff::kMaxTextBytes && !error) {
        return Read::TooLarge;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return Read::Failed;
    out.clear();
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        out.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (out.size() > diff::kMaxTextBytes) return Read::TooLarge;
    }
    if (in.bad()) return Read::Failed;
    return diff::too_large(out) ? Read::TooLarge : Read::Ok;
}

void put(std::string& out, std::string_view text) { out.append(text); }

// The file's line with its own terminator, the marks wrapped when asked.
void put_line(std::string& out, char sign, std::string_view raw, const diff::DiffLine& line, bool words) {
    out += sign;
    std::size_t at = 0;
    if (words && line.kind != diff::LineKind::Context) {
        const bool removed = line.kind == diff::LineKind::Removed;
        for (const auto& m : line.marks) {
            put(out, raw.substr(at, m.start - at));
            put(out, removed ? "[-" : "{+");
            put(out, raw.substr(m.start, m.end - m.start));
            put(out, removed ? "-]" : "+}");
            at = m.end;
        }
    }
    put(out, raw.substr(at));
    if (raw.empty() || raw.back() != '\n') put(out, "\n\\ No newline at end of file\n");
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!parse_args(argc, argv, args)) {
        std::fputs(kUsage.data(), stderr);
        return 2;
    }
    std::string old_text, new_text;
    for (const auto& [path, text] : {std::pair{&args.old_file, &old_text}, std::pair{&args.new_file, &new_text}}) {
        switch (read_file(*path, *text)) {
            case Read::Ok: break;
            case Read::Failed: std::fprintf(stderr, "nuvodiff: cannot read %s\n", path->c_str()); return 2;
            case Read::TooLarge:
                std::fprintf(stderr, "nuvodiff: %s is too large to diff (over %zu MiB or %zu lines)\n", path->c_str(),
                             diff::kMaxTextBytes >> 20, diff::kMaxTextLines);
                return 2;
        }
    }
    const auto old_lines = lines::split(old_text);
    const auto new_lines = lines::split(new_text);
    const auto stretches = diff::diff(old_text, new_text, args.context);

    std::string out;
    bool differs = false;
    for (const auto& s : stretches) {
        const auto* hunk = std::get_if<diff::Hunk>(&s);
        if (!hunk) continue;
        if (!differs) out += "--- " + args.old_file + "\n+++ " + args.new_file + "\n";
        differs = true;
        out += hunk->header + "\n";
        for (const auto& line : hunk->lines) {
            switch (line.kind) {
                case diff::LineKind::Context:
                    put_line(out, ' ', old_lines[*line.old_line - 1], line, args.words);
                    break;
                case diff::LineKind::Removed:
                    put_line(out, '-', old_lines[*line.old_line - 1], line, args.words);
                    break;
                case diff::LineKind::Added: put_line(out, '+', new_lines[*line.new_line - 1], line, args.words); break;
            }
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return differs ? 1 : 0;
}

/*
 * Turns one listed change into hunks with numbered lines and marked words. diff picks git's
 * arguments by section, then measures both sides through work_tree_size and object_sizes, so an
 * oversized one fails before git compares anything. Git's output, once its line count is checked,
 * goes to parse, which walks it line by line and reads hunk headers with starts. A result has
 * three outcomes: an error, an empty optional for a binary file, or a list of stretches, which may
 * itself be empty.
 */
#include "src/git/diff.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

#include "common/escape.h"
#include "src/git/git.h"

namespace nuvoterminal::git::diff {
namespace {

using nuvo_component::git::diff::DiffLine;
using nuvo_component::git::diff::Hunk;
using nuvo_component::git::diff::kMaxTextBytes;
using nuvo_component::git::diff::kMaxTextLines;
using nuvo_component::git::diff::LineKind;

std::unexpected<ui::Error> bad_header(std::string_view line) {
    return ui::fail("git: hunk header {}", common::quoted(std::string(line)));
}

// Bytes of a work-tree file; 0 when it is missing or no regular file (git
// diffs the name a symbolic link holds, not what it points to).
uint64_t work_tree_size(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return 0;
    const uint64_t size = std::filesystem::file_size(path, error);
    // On an error file_size returns the largest value its type holds, which would pass for a file
    // over the limit; a file that vanished since the check above counts as 0 instead.
    return error ? 0 : size;
}

// The sizes of the objects git names so ("HEAD:<path>", ":0:<path>"); 0 for one that does not exist.
ui::Result<std::vector<uint64_t>> object_sizes(const std::filesystem::path& folder,
                                               const std::vector<std::string>& names,
                                               const ui::desktop::StopFlag* stop) {
    // Names end in NUL to match -z, so a path holding a line feed stays one name. The loop below
    // relies on one answer for each name, in the order asked.
    std::string input;
    for (const auto& name : names) {
        input += name;
        input += '\0';
    }
    auto out = run(folder, {"cat-file", "--batch-check=%(objectsize)", "-z"}, input, stop);
    if (!out) return std::unexpected(std::move(out.error()));
    std::vector<uint64_t> sizes;
    std::string_view rest = *out;
    for (const auto& name : names) {
        // A name git cannot find comes back as it was asked, line feeds and all.
        const std::string missing = name + " missing\n";
        // Tested before the line is split: for a name "HEAD:a\nb" the answer "HEAD:a\nb missing\n"
        // spans two lines, and cutting at the first line feed would leave the rest to be taken for
        // the next name's answer.
        if (rest.starts_with(missing)) {
            sizes.push_back(0);
            rest.remove_prefix(missing.size());
            continue;
        }
        const std::string_view number = rest.substr(0, rest.find('\n'));
        uint64_t size = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), size);
        // Equal sizes mean that no line feed followed, so the answer is cut short or absent.
        // Refusing it here also keeps the remove_prefix below within bounds.
        if (number.size() == rest.size() || ec != std::errc() || end != number.data() + number.size()) {
            return ui::fail("git: cat-file answered {} with {}", common::quoted(shown(name)),
                            common::quoted(shown(rest)));
        }
        sizes.push_back(size);
        rest.remove_prefix(number.size() + 1);
    }
    return sizes;
}

}  // namespace

// Drops the count after the comma and one leading "+", then wants digits to the very end: "+12,7"
// gives 12, while "12x", an empty range or a number too large for 64 bits gives none.
std::optional<uint64_t> starts(std::string_view range) {
    std::string_view number = range.substr(0, range.find(','));
    if (number.starts_with('+')) number.remove_prefix(1);
    if (number.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

ui::Result<std::optional<std::vector<Stretch>>> parse(std::string_view output) {
    // The views below point into this string, so it must outlive the loop; whatever a hunk keeps
    // is copied out of it.
    const std::string text = shown(output);
    std::vector<Stretch> stretches;
    bool in_hunk = false;
    uint64_t old_no = 0, new_no = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);

        // Content lines in a hunk begin with a marker, so a bare "diff " can only start the next
        // file. Leaving the hunk here keeps that file's "---" and "+++" lines from being read as
        // removed and added text.
        if (line.size() >= 5 && line.starts_with("diff ")) {
            in_hunk = false;
            continue;
        }
        if (line.starts_with("@@")) {
            if (!line.starts_with("@@ -")) return bad_header(line);
            std::string_view ranges = line.substr(4);
            // For "@@ -3,2 +5,4 @@ f()" the old range is "3,2" and the new one "+5,4", so counting
            // starts at 3 and 5. With no second range new_piece is empty and the "+" test below
            // refuses the header.
            const std::size_t space = ranges.find(' ');
            const std::string_view old_range = ranges.substr(0, space);
            const std::string_view new_piece =
                space == std::string_view::npos ? std::string_view() : ranges.substr(space + 1);
            const auto old_start = starts(old_range);
            const std::string_view new_range = new_piece.substr(0, new_piece.find(' '));
            if (!old_start || !new_range.starts_with('+')) return bad_header(line);
            const auto new_start = starts(new_range.substr(1));
            if (!new_start) return bad_header(line);
            stretches.emplace_back(Hunk{std::string(line), {}});
            old_no = *old_start;
            new_no = *new_start;
            in_hunk = true;
            continue;
        }
        if (in_hunk) {
            DiffLine d;
            // An empty line stands for a blank context line without its leading space, and must
            // still advance both counters or every later number in the hunk would be off.
            const char marker = line.empty() ? ' ' : line.front();
            switch (marker) {
                case ' ':
                    d.kind = LineKind::Context;
                    d.old_line = old_no++;
                    d.new_line = new_no++;
                    break;
                case '+':
                    d.kind = LineKind::Added;
                    d.new_line = new_no++;
                    break;
                case '-':
                    d.kind = LineKind::Removed;
                    d.old_line = old_no++;
                    break;
                // This continues the outer loop: the note adds no row and moves neither counter.
                case '\\': continue;  // "\ No newline at end of file"
                default: return ui::fail("git: diff line {} is malformed", common::quoted(std::string(line)));
            }
            if (!line.empty()) d.text = std::string(line.substr(1));
            // in_hunk is set only after a Hunk was appended, so back() exists and holds one.
            std::get<Hunk>(stretches.back()).lines.push_back(std::move(d));
            continue;
        }
        // Reached only outside a hunk, so file text with these words cannot make a diff count as
        // binary.
        if (line.size() > 12 && line.starts_with("Binary files ")) return std::optional<std::vector<Stretch>>();
    }
    // Output without hunks, such as a mere mode change, gives an empty list, which is distinct
    // from the empty optional of a binary file.
    return std::optional(std::move(stretches));
}

ui::Result<std::optional<std::vector<Stretch>>> diff(const std::filesystem::path& folder, const Change& change,
                                                     ChangeSection section, const ui::desktop::StopFlag* stop) {
    // Colour codes would hide the markers parse looks at, and an external diff or text conversion
    // would run a configured program and show something other than the file's own lines.
    Args args = {"diff", "--no-color", "--no-ext-diff", "--no-textconv"};
    const std::string& path = change.path.native();
    // The sides git keeps as objects, and whether the other is the work-tree file.
    std::vector<std::string> stored;
    bool in_work_tree = true;
    switch (section) {
        // A submodule's work tree is not looked into: git would run a status
        // there under the submodule's own config.
        case ChangeSection::Conflicted:
            // Naming HEAD gives a two-sided diff. Without it git prints a combined diff for an
            // unmerged path, whose "@@@" headers parse refuses.
            args.insert(args.end(), {"--ignore-submodules=dirty", "HEAD", "--"});
            stored = {"HEAD:" + path};
            break;
        case ChangeSection::Staged:
            args.insert(args.end(), {"--cached", "-M", "--"});
            // A rename's old side is stored under its old name: a.txt renamed to b.txt asks for
            // ":0:b.txt" and "HEAD:a.txt". A newly added file has no HEAD side and counts as 0.
            stored = {":0:" + path, "HEAD:" + (change.old_path ? change.old_path->native() : path)};
            in_work_tree = false;
            break;
        case ChangeSection::Unstaged:
            args.insert(args.end(), {"--ignore-submodules=dirty", "--"});
            stored = {":0:" + path};
            break;
        case ChangeSection::Untracked:
            if (path.ends_with('/')) return ui::fail("git: {} is a folder", shown(change.path));
            args.insert(args.end(), {"--no-index", "--", "/dev/null"});
            break;
        case ChangeSection::Ignored: return ui::fail("git: {} is ignored", shown(change.path));
    }
    args.push_back(path);
    // Git pairs a rename only when both names are within the paths given; with the new one alone
    // the file would appear wholly added.
    if (change.old_path) args.push_back(change.old_path->native());

    // folder has to be the repository's top, since change.path is relative to it. If the work-tree
    // file is already too large, the objects are not asked about.
    uint64_t largest = in_work_tree ? work_tree_size(folder / change.path) : 0;
    if (largest <= kMaxTextBytes && !stored.empty()) {
        auto sizes = object_sizes(folder, stored, stop);
        if (!sizes) return std::unexpected(std::move(sizes.error()));
        for (const uint64_t size : *sizes) largest = std::max(largest, size);
    }
    if (largest > kMaxTextBytes) {
        return ui::fail("git: {} is over {} MiB, too large to diff", shown(change.path), kMaxTextBytes >> 20);
    }

    auto out = git(folder, args, "", stop);
    if (!out) return std::unexpected(std::move(out.error()));
    // A no-index diff exits with 1 when the files differ.
    const bool differs = section == ChangeSection::Untracked && out->status.code() == 1 && !out->out.empty();
    // Exit code 1 passes only for an untracked file with output; with nothing printed it is still
    // a failure.
    if (!out->status.success() && !differs) {
        return ui::fail("git: `git {}` failed in {}: {}", line(args), shown(folder), said(*out));
    }
    // The user opened the diff.
    warnings(folder, args, *out, std::nullopt);
    if (static_cast<std::size_t>(std::count(out->out.begin(), out->out.end(), '\n')) > kMaxTextLines) {
        return ui::fail("git: the diff of {} has over {} lines, too many to show", shown(change.path), kMaxTextLines);
    }
    auto read = parse(out->out);
    // Both the error and the binary outcome leave here, so the double dereference below has a list
    // to walk.
    if (!read || !*read) return read;
    for (auto& stretch : **read) nuvo_component::git::diff::mark_words(nuvo_component::git::diff::lines_of(stretch));
    return read;
}

}  // namespace nuvoterminal::git::diff

// The same byte streams fed to tmux and to the engine give the same screen,
// scrollback and cursor. Each stream in tests/vt/corpus/ runs in a detached
// tmux session of the same size on a private server; the pane's output
// processing and echo are off so both see the bytes unchanged (a program's
// queries are answered into the pane's input, where they must not show). A
// stream named *.screen.vt compares the screen only: tmux keeps lines scrolled
// out of a region in its history, where other emulators drop them. A name
// may carry the size the stream was captured at (real_vim.80x24.screen.vt);
// the rest are 40 by 12. Where tmux is not right, a hand-checked
// NAME.expected beside the stream holds what the engine must show instead.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "vt/term.h"
#include "vt/vtdump/screen_dump.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

struct Size {
    uint32_t columns = 40;
    uint32_t lines = 12;
};

// The size in a name such as real_top.100x30.screen.vt, else 40 by 12.
Size size_of(const std::string& name) {
    Size size;
    std::size_t at = 0;
    while ((at = name.find('.', at)) != std::string::npos) {
        ++at;
        unsigned c = 0, l = 0;
        char after = 0;
        if (std::sscanf(name.c_str() + at, "%ux%u%c", &c, &l, &after) == 3 && after == '.' && c > 0 && l > 0)
            return Size{c, l};
    }
    return size;
}

fs::path corpus_dir() { return fs::path(NUVO_SOURCE_DIR) / "tests/vt/corpus"; }

bool hand_checked(const fs::path& stream) {
    fs::path expected = stream;
    expected.replace_extension(".expected");
    return fs::exists(expected);
}

// Streams compared with tmux, and streams compared with a hand-checked screen.
std::vector<std::string> corpus_names(bool checked = false) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(corpus_dir()))
        if (entry.path().extension() == ".vt" && hand_checked(entry.path()) == checked)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
std::vector<std::string> checked_names() { return corpus_names(true); }

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Output of a shell command line, or nullopt when it fails.
std::optional<std::string> run(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    const int status = ::pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

bool have_tmux() { return run("command -v tmux >/dev/null 2>&1 && echo yes").value_or("") == "yes\n"; }

// Trailing empty lines differ between dumps and mean nothing.
std::string trim_end(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

struct Capture {
    std::string text;
    std::string cursor;  // "line,column"
};

// A private tmux server in its own folder; killed when the session ends.
class TmuxSession {
public:
    ~TmuxSession() {
        if (started_) run(tmux("kill-server") + " 2>/dev/null");
    }

    // Starts a session of the test's size whose pane writes `stream` unchanged
    // and then signals; false when tmux refuses.
    bool play(const std::string& stream, Size size) {
        const fs::path file = dir_ / "stream.vt";
        const fs::path conf = dir_ / "tmux.conf";
        std::ofstream(file, std::ios::binary) << stream;
        std::ofstream(conf) << "set -g status off\nset -g history-limit 10000\n";
        const std::string pane = "stty -opost -echo; cat " + (dir_ / "stream.vt").string() + "; " +
                                 tmux("wait-for -S done") + "; exec sleep 600";
        started_ = true;
        return run(tmux("-f " + conf.string() + " new-session -d -x " + std::to_string(size.columns) + " -y " +
                        std::to_string(size.lines) + " '" + pane + "'"))
                   .has_value() &&
               run("timeout 20 " + tmux("wait-for done")).has_value();
    }

    std::optional<Capture> capture(bool history, Size size) {
        const auto text = run(tmux(history ? "capture-pane -p -S -" : "capture-pane -p"));
        const auto cursor = run(tmux("display -p '#{cursor_y} #{cursor_x}'"));
        if (!text || !cursor) return std::nullopt;
        unsigned line = 0;
        unsigned column = 0;
        if (std::sscanf(cursor->c_str(), "%u %u", &line, &column) != 2) return std::nullopt;
        // tmux puts a cursor whose wrap is pending one past the last column; the
        // engine keeps it on the last column with the wrap pending.
        column = std::min(column, size.columns - 1);
        return Capture{trim_end(*text), std::to_string(line) + "," + std::to_string(column)};
    }

private:
    // The folder's path is the temporary folder's (/tmp, or TMPDIR, which must
    // hold no blank or quote) and characters mkdtemp chose, safe inside quotes.
    std::string tmux(const std::string& args) const {
        return "env -u TMUX TMUX_TMPDIR=" + dir_.string() + " tmux -L diff " + args;
    }

    test_support::TempDir temp_{"nuvo-vt-diff"};
    const fs::path& dir_ = temp_.path();
    bool started_ = false;
};

Capture ours(const std::string& stream, bool history, Size size) {
    Term term(TermSize{size.columns, size.lines}, Options{}, nullptr);
    term.advance(stream);
    EXPECT_EQ(term.check(), "");
    const Point cursor = term.cursor();
    return Capture{trim_end(history ? dump::scrollback_and_screen(term) : dump::screen(term)),
                   std::to_string(cursor.line.value) + "," + std::to_string(cursor.column.value)};
}

class DifferentialTmux : public ::testing::TestWithParam<std::string> {};

TEST_P(DifferentialTmux, SameScreenAsTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed; the comparison with tmux is skipped";
    const std::string stream = read_file(corpus_dir() / GetParam());
    const bool history = !GetParam().ends_with(".screen.vt");
    const Size size = size_of(GetParam());
    const Capture expected = ours(stream, history, size);

    TmuxSession tmux;
    ASSERT_TRUE(tmux.play(stream, size)) << "tmux did not run the stream";
    // tmux reads the pane's output on its own schedule: the signal can overtake
    // the last bytes, so look again for a while before calling it a difference.
    std::optional<Capture> seen;
    for (int look = 0; look < 100; ++look) {
        seen = tmux.capture(history, size);
        ASSERT_TRUE(seen.has_value()) << "tmux capture failed";
        if (seen->text == expected.text && seen->cursor == expected.cursor) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(seen->text, expected.text);
    EXPECT_EQ(seen->cursor, expected.cursor) << "cursor as line,column";
}

// Streams where tmux is not right: the engine's screen against a hand-checked
// one. The file holds the text as compared above, then a line "cursor L,C".
class HandChecked : public ::testing::TestWithParam<std::string> {};

TEST_P(HandChecked, SameScreenAsChecked) {
    const std::string stream = read_file(corpus_dir() / GetParam());
    const bool history = !GetParam().ends_with(".screen.vt");
    const Capture got = ours(stream, history, size_of(GetParam()));
    const std::string expected = read_file(corpus_dir() / (GetParam().substr(0, GetParam().size() - 3) + ".expected"));
    const std::size_t mark = expected.rfind("cursor ");
    ASSERT_NE(mark, std::string::npos) << "no cursor line in the expected screen";
    EXPECT_EQ(got.text, trim_end(expected.substr(0, mark)));
    EXPECT_EQ("cursor " + got.cursor, trim_end(expected.substr(mark)));
}

INSTANTIATE_TEST_SUITE_P(Corpus, HandChecked, ::testing::ValuesIn(checked_names()), [](const auto& info) {
    std::string name = info.param.substr(0, info.param.find('.'));
    return name;
});

INSTANTIATE_TEST_SUITE_P(Corpus, DifferentialTmux, ::testing::ValuesIn(corpus_names()), [](const auto& info) {
    std::string name = info.param.substr(0, info.param.find('.'));
    return name;
});

}  // namespace
}  // namespace vt

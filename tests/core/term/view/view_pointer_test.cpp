// The pointer in a session, driven with synthetic presses, moves, releases,
// wheel turns and drops on the headless window, and read back from the
// clipboard, the emulator and what the program received (`cat -v` in raw mode
// shows every byte it gets).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "components/i18n/i18n.h"
#include "core/term/herdr/herdr_fakes.h"
#include "core/term/view/view_fixture.h"
#include "src/services/notices.h"
#include "src/term/herdr/follow.h"
#include "support/hung_mount.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/app/long_wait.h"
#include "vt/modes.h"

namespace nuvoterminal::testing {
namespace {

// A program that shows every byte it receives, after turning on `modes`.
std::string shows_bytes(const std::string& modes = "") {
    return "printf '" + modes + "ready\\r\\n'; stty raw -echo; exec cat -v";
}

class Pointer : public ViewTest {
protected:
    Pointer() {
        d.options.start.services.open = [this](const std::string& uri, ui::desktop::OpenDone done) {
            opened.push_back(uri);
            answer(uri, done);
        };
        d.options.start.services.open_path = [this](const std::string& path, ui::desktop::OpenDone done) {
            opened_paths.push_back(path);
            answer(path, done);
        };
    }
    // The opener answers as the desktop's would: with the failure given for
    // the target in `refusals`, else with success.
    void answer(const std::string& target, const ui::desktop::OpenDone& done) {
        const auto refused = refusals.find(target);
        if (refused == refusals.end()) {
            done({});
        } else {
            done(std::unexpected(refused->second));
        }
    }

    // Where cells are, from the caret's rectangle and the emulator's cursor.
    void measure(const ui::Entity<term::TerminalView>& view) {
        settle();
        const ui::Bounds caret = pw->input_handler()->caret_bounds().value_or(ui::Bounds{});
        vt::Point cursor;
        {
            auto term = d.term(view)->lock();
            cursor = term->cursor();
        }
        cell = caret.size;
        origin = {caret.origin.x - float(cursor.column.value) * cell.width,
                  caret.origin.y - float(cursor.line.value) * cell.height};
        ASSERT_GT(cell.width, 0);
        ASSERT_GT(cell.height, 0);
    }
    // The middle of a cell's left or right half.
    ui::Point at(uint32_t column, uint32_t row, bool right = false) const {
        return {origin.x + (float(column) + (right ? 0.75f : 0.25f)) * cell.width,
                origin.y + (float(row) + 0.5f) * cell.height};
    }

    void down(ui::Point p, ui::MouseButton b = ui::MouseButton::Left, ui::Modifiers m = {}, uint32_t clicks = 1) {
        pw->simulate_input(ui::MouseDownEvent{.button = b, .position = p, .modifiers = m, .click_count = clicks});
    }
    void up(ui::Point p, ui::MouseButton b = ui::MouseButton::Left, ui::Modifiers m = {}, uint32_t clicks = 1) {
        pw->simulate_input(ui::MouseUpEvent{.button = b, .position = p, .modifiers = m, .click_count = clicks});
    }
    void move(ui::Point p, std::optional<ui::MouseButton> held = std::nullopt, ui::Modifiers m = {}) {
        pw->simulate_input(ui::MouseMoveEvent{.position = p, .pressed_button = held, .modifiers = m});
    }
    void click(ui::Point p, ui::Modifiers m = {}, uint32_t clicks = 1) {
        down(p, ui::MouseButton::Left, m, clicks);
        up(p, ui::MouseButton::Left, m, clicks);
    }
    void drag(ui::Point from, ui::Point to, ui::Modifiers m = {}) {
        down(from, ui::MouseButton::Left, m);
        move(to, ui::MouseButton::Left, m);
        up(to, ui::MouseButton::Left, m);
    }
    void wheel(ui::Point p, float notches, ui::Modifiers m = {}) {
        pw->simulate_input(
            ui::ScrollWheelEvent{.position = p, .delta = {0, notches}, .precise = false, .modifiers = m});
        settle();
    }
    // What Copy puts on the clipboard.
    std::optional<std::string> copied() {
        d.platform().write_to_clipboard("");
        pw->simulate_input(key("c", "c", cmd()));
        settle();
        auto text = d.platform().read_from_clipboard();
        if (text && text->empty()) return std::nullopt;
        return text;
    }
    uint32_t scrolled_back(const ui::Entity<term::TerminalView>& view) {
        auto term = d.term(view)->lock();
        return term->display_offset();
    }
    // Waits until a program's mouse mode reached the view: middle clicks
    // report nothing until it has, and one reaches the program once it has.
    bool tracked(const ui::Entity<term::TerminalView>& view) {
        int polls = 0;
        return d.run_until([&] {
            if (d.screen(view).find("M^[") != std::string::npos) return true;
            if (polls++ % 10 == 0) {
                down(at(0, 0), ui::MouseButton::Middle);
                up(at(0, 0), ui::MouseButton::Middle);
            }
            return false;
        });
    }
    static bool logged(const test_support::LogCapture& log, ui::log::Level level, std::string_view part) {
        for (const auto& m : log.messages(level)) {
            if (m.find(part) != std::string::npos) return true;
        }
        return false;
    }

    ui::Point origin;
    ui::Size cell;
    std::vector<std::string> opened;
    std::vector<std::string> opened_paths;
    std::map<std::string, ui::desktop::OpenFailure> refusals;
};

TEST_F(Pointer, DragsAndClicksSelectWhatCopyTakes) {
    auto view = session("printf 'hello world\\nsecond line here\\n'; exec sleep 1000");
    ASSERT_TRUE(shows(view, "second line here"));
    measure(view);
    struct Case {
        const char* name;
        std::function<void()> gesture;
        std::optional<std::string> copied;
    };
    const Case cases[] = {
        {"a drag over a word", [&] { drag(at(0, 0), at(4, 0, true)); }, "hello"},
        {"a drag backwards", [&] { drag(at(4, 0, true), at(0, 0)); }, "hello"},
        {"a drag over two lines", [&] { drag(at(6, 0), at(5, 1, true)); }, "world\nsecond"},
        {"a double click takes the word", [&] { click(at(8, 1), {}, 2); }, "line"},
        {"a triple click takes the line without its line feed", [&] { click(at(3, 1), {}, 3); }, "second line here"},
        {"Shift extends the selection to the click",
         [&] {
             drag(at(0, 0), at(4, 0, true));
             click(at(5, 1, true), {.shift = true});
         },
         "hello world\nsecond"},
        {"a plain click selects nothing", [&] { click(at(2, 0)); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.gesture();
        EXPECT_EQ(copied(), c.copied);
    }
}

TEST_F(Pointer, CopyOnSelectAlsoFillsThePrimarySelection) {
    test_support::LogCapture log("nuvoterminal=info");
    auto view = session("printf 'pick me\\n'; exec sleep 1000");
    ASSERT_TRUE(shows(view, "pick me"));
    measure(view);

    drag(at(0, 0), at(3, 0, true));
    settle();
    EXPECT_EQ(d.platform().read_from_primary(), std::nullopt) << "copy on select is off";

    set([](settings::Settings& s) { s.copy_on_select = true; });
    drag(at(0, 0), at(3, 0, true));
    settle();
    EXPECT_EQ(d.platform().read_from_primary(), "pick");
    EXPECT_EQ(d.platform().read_from_clipboard(), "pick");
    EXPECT_TRUE(logged(log, ui::log::Level::Info, ": copied 4 characters, and to the primary selection"));

    // Copy itself is for the clipboard alone.
    drag(at(5, 0), at(6, 0, true));
    d.platform().write_to_primary("kept");
    EXPECT_EQ(copied(), "me");
    EXPECT_EQ(d.platform().read_from_primary(), "kept");
}

TEST_F(Pointer, SelectionStaysOnItsTextWhileOutputScrolls) {
    const std::string go = (d.home() / "go").string();
    auto view = session("printf 'mark\\n'; while [ ! -e " + go +
                        " ]; do sleep 0.05; done; i=0; while [ $i -lt 40 ]; do echo line $i; i=$((i+1)); done; "
                        "exec sleep 1000");
    ASSERT_TRUE(shows(view, "mark"));
    measure(view);
    drag(at(0, 0), at(3, 0, true));
    // The program goes on only now: its output pushes the selected line into the scrollback.
    std::ofstream(go) << "";
    ASSERT_TRUE(shows(view, "line 39"));
    EXPECT_EQ(copied(), "mark");
}

TEST_F(Pointer, WheelScrollsTheScrollbackOrGoesToTheProgram) {
    auto view = session("i=0; while [ $i -lt 100 ]; do echo line $i; i=$((i+1)); done; exec sleep 1000");
    ASSERT_TRUE(shows(view, "line 99"));
    measure(view);
    wheel(at(1, 1), 1);
    EXPECT_EQ(scrolled_back(view), 3u) << "a notch is three lines";
    wheel(at(1, 1), 2);
    EXPECT_EQ(scrolled_back(view), 9u);
    wheel(at(1, 1), -1);
    EXPECT_EQ(scrolled_back(view), 6u);
    wheel(at(1, 1), 1000);
    EXPECT_GT(scrolled_back(view), 6u);
    EXPECT_LE(scrolled_back(view), 100u) << "held to the scrollback";
}

TEST_F(Pointer, WheelInAFullScreenProgramSendsArrowKeys) {
    auto view = session(shows_bytes("\\033[?1049h"));
    ASSERT_TRUE(shows(view, "ready"));
    measure(view);
    wheel(at(1, 1), 1);
    EXPECT_TRUE(shows(view, "^[[A^[[A^[[A")) << d.screen(view);
    wheel(at(1, 1), -1);
    EXPECT_TRUE(shows(view, "^[[B^[[B^[[B")) << d.screen(view);
}

TEST_F(Pointer, ReportsGoToProgramsThatTrackTheMouse) {
    auto view = session(shows_bytes("\\033[?1002h\\033[?1006h"));
    ASSERT_TRUE(shows(view, "ready"));
    measure(view);
    ASSERT_TRUE(tracked(view));
    pw->simulate_text_input("|");  // a mark to read what follows from

    down(at(2, 3));
    move(at(2, 3, true), ui::MouseButton::Left);  // the same cell: no motion report
    move(at(5, 3), ui::MouseButton::Left);
    up(at(5, 3));
    wheel(at(1, 1), 1, {.control = true});
    EXPECT_TRUE(shows(view, "|^[[<0;3;4M^[[<32;6;4M^[[<0;6;4m^[[<80;2;2M^[[<80;2;2M^[[<80;2;2M")) << d.screen(view);

    // Shift keeps the pointer for the user: it selects and scrolls instead of reporting.
    pw->simulate_text_input("/");
    drag(at(0, 0), at(4, 0, true), {.shift = true});
    EXPECT_EQ(copied(), "ready");
    pw->simulate_text_input("\\");
    EXPECT_TRUE(shows(view, "/\\")) << "nothing was reported between the marks: " << d.screen(view);
}

TEST_F(Pointer, HidingTheViewReleasesButtonsTheProgramWasToldOf) {
    auto view = session(shows_bytes("\\033[?1000h\\033[?1006h"));
    ASSERT_TRUE(shows(view, "ready"));
    measure(view);
    ASSERT_TRUE(tracked(view));
    pw->simulate_text_input("|");
    down(at(3, 2), ui::MouseButton::Right);
    // Another session is shown; the right button is still down.
    auto other = session("exec sleep 1000");
    (void)other;
    EXPECT_TRUE(shows(view, "|^[[<2;4;3M^[[<2;4;3m")) << d.screen(view);
}

TEST_F(Pointer, CommandClickOpensSafeLinksOnly) {
    test_support::LogCapture log("nuvoterminal=info");
    auto view = session(
        "printf 'see https://example.org/x and \\033]8;;ftp://example.org/f\\033\\\\ftp\\033]8;;\\033\\\\ "
        "\\033]8;;https://example.com/p\\033\\\\here\\033]8;;\\033\\\\\\n'; exec sleep 1000");
    ASSERT_TRUE(shows(view, "here"));
    measure(view);
    click(at(8, 0));
    EXPECT_TRUE(opened.empty()) << "a plain click opens nothing";
    click(at(8, 0), cmd());
    click(at(30, 0), cmd());  // "ftp": a kind that is not opened
    click(at(35, 0), cmd());  // "here": the program's own link
    settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/x", "https://example.com/p"}));
    EXPECT_TRUE(logged(log, ui::log::Level::Warn,
                       ": does not open \"ftp://example.org/f\": only http, https, mailto and file links open"));
}

// A link that is not opened, whether the link's own check or the desktop's
// opener refuses it, says why in the window, with or without a notification
// service; the notice stands for its time, or until its close button is pressed.
TEST_F(Pointer, ACommandClickThatOpensNothingSaysWhyInTheWindow) {
    const std::string archive = (d.home() / "bundle.zip").string();
    std::ofstream(archive) << "PK";
    refusals.emplace(std::filesystem::canonical(archive).string(),
                     ui::desktop::OpenFailure{.why = ui::desktop::OpenFailure::Why::NotDocument,
                                              .error = ui::Error("open: not a document"),
                                              .kind = "application/zip",
                                              .described = "Zip archive"});
    auto view =
        session("printf 'file://" + archive + "\\nfile://elsewhere.example/tmp/x.txt\\nend\\n'; exec sleep 1000");
    ASSERT_TRUE(shows(view, "end"));
    measure(view);
    EXPECT_TRUE(window_notices().empty());

    // A file's check reads the file system off the UI thread: the notice comes once it has.
    const std::vector<std::string> zip{"Not opened: “bundle.zip” is a Zip archive, which NUVOTerminal does not open."};
    click(at(2, 0), cmd());
    ASSERT_TRUE(d.run_until([&] { return window_notices() == zip; })) << fmt::format("{}", window_notices());
    EXPECT_EQ(opened_paths, std::vector<std::string>{std::filesystem::canonical(archive).string()});

    // A second refusal takes the first one's place.
    click(at(2, 1), cmd());
    settle();
    EXPECT_EQ(window_notices(), std::vector<std::string>{"Not opened: The link names a file on another machine."});
    EXPECT_EQ(opened_paths.size(), 1u) << "a file of another machine reached the opener";

    // It goes by itself once its time has passed.
    d.test_app().advance_clock(services::Notices::kStands);
    settle();
    EXPECT_TRUE(window_notices().empty());

    // Or at once by its close button, which the terminal below does not see.
    click(at(2, 0), cmd());
    ASSERT_TRUE(d.run_until([&] { return window_notices() == zip; })) << fmt::format("{}", window_notices());
    // The close button inside the notice.
    std::optional<ui::Bounds> notice;
    for (const auto& a : window->accessibility()) {
        if (a.role == "alert") notice = a.bounds;
    }
    ASSERT_TRUE(notice.has_value());
    std::optional<ui::Point> x;
    for (const auto& a : window->accessibility()) {
        if (a.role == "button" && a.label == "x" && notice->contains(a.bounds.center())) x = a.bounds.center();
    }
    ASSERT_TRUE(x.has_value());
    down(*x);
    up(*x);
    settle();
    EXPECT_TRUE(window_notices().empty());
    {
        auto term = d.term(view)->lock();
        EXPECT_FALSE(term->selection().has_value()) << "the press reached the terminal";
    }
}

// A file link is checked as a path and opened as that path: what the desktop's
// opener would read otherwise (a query, a fragment, a dot segment) is refused,
// as is a mail link that would attach a file.
TEST_F(Pointer, CommandClickOpensAFileAsThePathItChecked) {
    test_support::LogCapture log("nuvoterminal=info");
    const std::string notes = (d.home() / "n.txt").string();
    std::ofstream(notes) << "x";
    const std::string hostile = "file://" + notes + "?/../../usr/bin/id";
    auto view =
        session("printf '" + hostile + "\\n\\033]8;;" + hostile + "\\033\\\\osc\\033]8;;\\033\\\\\\nfile://" + notes +
                "\\n\\033]8;;mailto:a@example.org?attach=/etc/passwd\\033\\\\mail\\033]8;;\\033\\\\\\nend\\n'; "
                "exec sleep 1000");
    ASSERT_TRUE(shows(view, "end"));
    measure(view);
    click(at(2, 0), cmd());  // the hostile link as text
    click(at(1, 1), cmd());  // and as the program's link
    click(at(2, 2), cmd());  // the file itself
    click(at(2, 3), cmd());  // the program's mail link
    ASSERT_TRUE(d.run_until([&] { return !opened_paths.empty(); }));
    settle();
    EXPECT_TRUE(opened.empty()) << opened.front();
    EXPECT_EQ(opened_paths, std::vector<std::string>{std::filesystem::canonical(notes).string()});
    const auto refused = log.messages(ui::log::Level::Warn);
    EXPECT_EQ(std::ranges::count(refused, fmt::format("terminal {}: does not open \"{}\": a file link has no query or "
                                                      "fragment",
                                                      view.read(d.app()).pid(), hostile)),
              2);
    EXPECT_TRUE(
        logged(log, ui::log::Level::Warn,
               "does not open \"mailto:a@example.org?attach=/etc/passwd\": a mail link sets only subject, body, "
               "cc and bcc"));
}

// A file link on a mount that stopped answering holds up neither the window
// nor the links clicked after it elsewhere: its check waits off the UI thread,
// in the line of its folder, while a web address and a file elsewhere clicked
// after it open at once. File links clicked after it in its folder wait behind
// it, and past eight waiting in all one is refused. One that has waited a
// while says so in the window until its check ends. Once the mount fails, the
// first is said not to open, then the others of its folder in turn: their
// file could not be reached, which is not to say it is not there.
TEST_F(Pointer, ACommandClickOnAFileThatHangsWaitsWithoutHoldingTheWindow) {
    test_support::LogCapture log("nuvoterminal=info");
    const test_support::TempDir folder("nuvo-hung");
    const std::string file = "file://" + (folder.path() / "notes.txt").string();
    const std::string local = (d.home() / "local.txt").string();
    std::ofstream(local) << "x";
    auto view =
        session("printf '" + file + "\\nhttps://example.org/x\\nfile://" + local + "\\nend\\n'; exec sleep 1000");
    ASSERT_TRUE(shows(view, "end"));
    measure(view);
    test_support::HungMount hung(folder.path(), std::chrono::seconds(20));
    if (!hung.refused().empty()) GTEST_SKIP() << hung.refused();
    const std::string waits =
        fmt::format("Opening: The link waits for its file “{}” to answer.", (folder.path() / "notes.txt").string());

    click(at(2, 0), cmd());
    click(at(2, 1), cmd());
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/x"});
    click(at(2, 2), cmd());
    ASSERT_TRUE(d.run_until([&] { return !opened_paths.empty(); }));
    EXPECT_EQ(opened_paths, std::vector<std::string>{std::filesystem::canonical(local).string()});
    for (int i = 0; i < 7; ++i) click(at(2, 0), cmd());
    EXPECT_TRUE(window_notices().empty());
    // One more than wait already is refused at once; a web address still opens.
    click(at(2, 0), cmd());
    settle();
    EXPECT_EQ(window_notices(), std::vector<std::string>{"Not opened: The links clicked before it still wait for their "
                                                         "files, so NUVOTerminal does not open it."});
    EXPECT_TRUE(logged(log, ui::log::Level::Warn,
                       fmt::format(": does not open \"{}\": 8 links clicked before it still wait", file)));
    click(at(2, 1), cmd());
    EXPECT_EQ(opened.size(), 2u);
    d.test_app().advance_clock(ui::LongWait::kAfter);
    settle();
    EXPECT_TRUE(d.run_until([&] { return std::ranges::count(window_notices(), waits) == 1; }))
        << fmt::format("{}", window_notices());
    EXPECT_FALSE(hung.guard_released()) << "the window waited on the file";
    log.clear();

    hung.release();
    const auto said = [&] {
        std::vector<std::string> out;
        for (const auto& line : log.lines()) {
            const std::size_t at = line.message.find(": ");
            if (line.message.starts_with("terminal ") && at != std::string::npos)
                out.push_back(line.message.substr(at + 2));
        }
        return out;
    };
    ASSERT_TRUE(d.run_until([&] { return said().size() == 8; })) << fmt::format("{}", said());
    EXPECT_EQ(said(), std::vector<std::string>(8, "does not open \"" + file + "\": the file could not be reached"));
    EXPECT_EQ(opened_paths.size(), 1u);
    settle();
    EXPECT_EQ(window_notices(),
              std::vector<std::string>{"Not opened: The file or folder the link names could not be reached."});
}

TEST_F(Pointer, TheLinkUnderThePointerIsUnderlinedWithItsTargetShown) {
    const std::string go = (d.home() / "go").string();
    auto view = session(
        "printf 'plain\\nsee \\033]8;;https://example.com/p\\033\\\\here\\033]8;;\\033\\\\ now\\n'; while [ ! -e " +
        go + " ]; do sleep 0.05; done; i=0; while [ $i -lt 200 ]; do echo line $i; i=$((i+1)); done; exec sleep 1000");
    ASSERT_TRUE(shows(view, "now"));
    measure(view);
    // What the frame shows: the target's label (none: empty), and the underlines drawn on a row as (x, width).
    const auto target = [&]() -> std::string {
        settle();
        for (const auto& a : window->accessibility()) {
            if (a.role == "status") return a.label;
        }
        return "";
    };
    const auto underlines = [&](uint32_t row) {
        std::vector<std::pair<float, float>> out;
        const float top = origin.y + float(row) * cell.height;
        for (const auto& e : window->scene().entries()) {
            // A single underline is a thin rectangle under the text.
            const auto* q = std::get_if<ui::Quad>(&e.primitive);
            if (!q || q->bounds.size.height > cell.height / 4) continue;
            const float y = q->bounds.origin.y;
            if (y >= top + cell.height / 2 && y < top + cell.height)
                out.emplace_back(q->bounds.origin.x, q->bounds.size.width);
        }
        return out;
    };

    move(at(1, 0));
    EXPECT_EQ(target(), "");
    EXPECT_TRUE(underlines(1).empty());

    // Over the program's link: its four cells underlined, and where it leads
    // shown, since the text it shows need not say.
    move(at(5, 1));
    EXPECT_EQ(target(), "https://example.com/p");
    const auto drawn = underlines(1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0].first, origin.x + 4 * cell.width, 0.5f);
    EXPECT_NEAR(drawn[0].second, 4 * cell.width, 0.5f);

    // It goes when the pointer moves off it, and when it leaves the window.
    move(at(1, 0));
    EXPECT_EQ(target(), "");
    EXPECT_TRUE(underlines(1).empty());
    move(at(7, 1));
    EXPECT_EQ(target(), "https://example.com/p");
    pw->simulate_input(ui::MouseExitEvent{.position = {-1, -1}});
    EXPECT_EQ(target(), "");

    // And when output scrolls it away from under a pointer at rest.
    move(at(6, 1));
    EXPECT_EQ(target(), "https://example.com/p");
    std::ofstream(go) << "";
    ASSERT_TRUE(shows(view, "line 199"));
    // The emulator holds the output before the view has drawn it.
    EXPECT_TRUE(d.run_until([&] { return target().empty(); })) << d.screen(view);
    EXPECT_TRUE(underlines(1).empty());
}

// The window's notices stand along the terminal's edge away from the caret,
// so that the row of the prompt and of the command being typed stays in
// sight and takes presses, and they follow the caret from one half of the
// grid to the other while they stand. They cover neither the label of a
// hovered link's address, at either edge, nor the find box.
TEST_F(Pointer, NoticesStandClearOfTheCaretsRowTheLinkLabelAndTheFindBox) {
    Feed feed(d.home() / "feed");
    auto view = session("printf 'ready\\n'; exec cat " + feed.path().string());
    ASSERT_TRUE(shows(view, "ready"));
    measure(view);
    const auto rows = uint32_t(d.term(view)->lock()->screen_lines());
    ASSERT_GE(rows, 8u);
    services::Notices::say(d.app(), "first", "Not opened", "The link names a file on another machine.",
                           services::Stands::UntilTakenAway);
    services::Notices::say(d.app(), "second", "Nothing pasted", "The clipboard holds no text.",
                           services::Stands::UntilTakenAway);

    const auto with_role = [&](std::string_view role) {
        std::vector<ui::Bounds> out;
        for (const auto& a : window->accessibility()) {
            if (a.role == role) out.push_back(a.bounds);
        }
        return out;
    };
    const auto covered = [&](ui::Bounds what) {
        return std::ranges::any_of(with_role("alert"), [&](ui::Bounds notice) { return notice.intersects(what); });
    };
    // The caret as the last frame drew it, once that frame shows it on `row`.
    const auto caret_drawn_on = [&](uint32_t row) -> std::optional<ui::Bounds> {
        std::optional<ui::Bounds> caret;
        const bool drawn = d.run_until([&] {
            d.test_app().advance_clock(std::chrono::milliseconds(50));
            caret = pw->input_handler()->caret_bounds();
            return caret && std::abs(caret->origin.y - (origin.y + float(row) * cell.height)) < 0.5f;
        });
        return drawn ? caret : std::nullopt;
    };

    struct Case {
        const char* name;
        uint32_t caret;  // rows from the top
        uint32_t link;
    };
    const Case cases[] = {
        {"the caret on the last row, the label at the bottom", rows - 1, 1},
        {"the caret on the first row, the label at the bottom", 0, 1},
        {"the caret on the last row, the pointer low and the label at the top", rows - 1, rows - 2},
        {"the caret on the first row, the pointer low and the label at the top", 0, rows - 1},
        {"the caret on the row below the middle", rows / 2, 1},
        {"the caret on the row above the middle", rows / 2 - 1, rows - 1},
        {"the caret back on the last row", rows - 1, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string text = fmt::format("link{}", i);
        feed.write(fmt::format("\x1b[2J\x1b[{};1H\x1b]8;;https://example.com/{}\x1b\\{}\x1b]8;;\x1b\\\x1b[{};1H",
                               c.link + 1, i, text, c.caret + 1));
        ASSERT_TRUE(shows(view, text));
        const std::optional<ui::Bounds> caret = caret_drawn_on(c.caret);
        ASSERT_TRUE(caret) << "no frame shows the caret on row " << c.caret;
        settle();
        ASSERT_EQ(with_role("alert").size(), 2u);
        const ui::Bounds row{{0, caret->origin.y}, {window->viewport_size().width, caret->size.height}};
        EXPECT_FALSE(covered(row)) << "a notice covers the caret's row";

        move(at(1, c.link));
        settle();
        EXPECT_FALSE(covered(row)) << "a notice covers the caret's row while the pointer is on the link";
        const auto label = with_role("status");
        ASSERT_EQ(label.size(), 1u) << "no label of the link's address";
        EXPECT_FALSE(covered(label[0])) << "a notice covers the link's address";
    }

    // The find box, over the top of the terminal, takes what is typed.
    pw->simulate_input(key("f", "f", cmd()));
    settle();
    std::vector<ui::Bounds> find_box = with_role("text input");
    for (const char* key : {"find.case", "find.word", "find.regex", "find.previous", "find.next"}) {
        const std::string label = *nuvo_component::i18n::text(d.app(), key);
        for (const auto& a : window->accessibility()) {
            if (a.label == label) find_box.push_back(a.bounds);
        }
    }
    ASSERT_GE(find_box.size(), 2u) << "the find box did not open";
    for (const ui::Bounds& part : find_box) EXPECT_FALSE(covered(part)) << "a notice covers the find box";
}

// herdr opens the links in its panes itself: while it runs and tracks the
// mouse, a Command-press on a link is its own, told as a Control-press. Without
// tracking, and once herdr has left, the press opens the link here.
TEST_F(Pointer, HerdrTakesCommandPressesWhileItTracksTheMouse) {
    test_support::LogCapture log("nuvoterminal=debug");
    TempDir tmp;
    Feed feed{tmp.path() / "feed"};
    const fs::path socket = tmp.path() / "h.sock";
    Server server(socket, replies(R"({"result":{"snapshot":{"panes":[]}}})"
                                  "\n"));
    const fs::path program = copy_client(tmp.path() / "bin" / "herdr");
    // The terminal echoes what reaches the program while herdr runs: reports show as ^[[<...
    auto view = d.add_session("/bin/bash", {"--norc", "-c",
                                            fmt::format("set -m; HERDR_SOCKET_PATH={} {} client < {}; echo back; "
                                                        "exec sleep 1000",
                                                        socket.string(), program.string(), feed.path().string())});
    d.workspace(*window).update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
        w.select(w.sessions().size() - 1, *window, cx);
    });
    ASSERT_TRUE(shows(view, "ready"));
    feed.write("\x1b]8;;https://example.com/p\x07here\x1b]8;;\x07\n");
    ASSERT_TRUE(shows(view, "here"));
    const auto poll = [&] { d.test_app().advance_clock(term::herdr::kPollInterval); };
    poll();
    const uint32_t pid = view.read(d.app()).pid();
    ASSERT_TRUE(log.has(ui::log::Level::Info,
                        fmt::format("terminal {}: herdr runs here, its server at {}", pid, socket.string())));
    measure(view);

    click(at(1, 1), cmd());
    EXPECT_TRUE(d.run_until([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/p"}) << "herdr does not track the mouse yet";

    feed.write("\x1b[?1000h\x1b[?1006h");
    ASSERT_TRUE(tracked(view));
    pw->simulate_text_input("|");
    click(at(2, 1), cmd());
    EXPECT_TRUE(shows(view, "|^[[<16;3;2M^[[<16;3;2m")) << d.screen(view);
    EXPECT_TRUE(logged(log, ui::log::Level::Debug, ": herdr takes the link press at 2,1"));
    EXPECT_EQ(opened.size(), 1u);

    feed.end();
    ASSERT_TRUE(shows(view, "back"));
    poll();
    ASSERT_TRUE(log.has(ui::log::Level::Info,
                        fmt::format("terminal {}: herdr left the foreground, its agents' records with it", pid)));
    click(at(1, 1), cmd());
    EXPECT_TRUE(d.run_until([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/p", "https://example.com/p"}));
}

TEST_F(Pointer, PlainClickOnTheCommandLineMovesTheShellsCursor) {
    struct Case {
        const char* name;
        std::string prompt_mark;
        uint32_t column;
        const char* sent;
    };
    const Case cases[] = {
        {"arrow keys by default", "\\033]133;A\\007", 2, "^[[D^[[D^[[D"},
        {"an SGR click where the shell asked for one", "\\033]133;A;click_events=1\\007", 4, "^[[<0;5;1M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cursor ends three characters from the end of the typed "abcdef".
        auto view =
            session("printf '" + c.prompt_mark + "$ \\033]133;B\\007abcdef\\033[3D'; stty raw -echo; exec cat -v");
        ASSERT_TRUE(shows(view, "abcdef"));
        measure(view);
        // Clicks move nothing until the marks reached the view, then one does.
        int polls = 0;
        EXPECT_TRUE(d.run_until([&] {
            if (d.screen(view).find(c.sent) != std::string::npos) return true;
            if (polls++ % 10 == 0) click(at(c.column, 0));
            return false;
        })) << d.screen(view);
        // A double click, a click with a modifier and a drag never move it.
        pw->simulate_text_input("|");
        click(at(c.column, 0), {}, 2);
        click(at(c.column, 0), {.control = true});
        drag(at(c.column, 0), at(c.column + 1, 0));
        pw->simulate_text_input("/");
        EXPECT_TRUE(shows(view, "|/")) << d.screen(view);
    }
}

TEST_F(Pointer, DroppedFilesAreTypedQuotedAllOrNothing) {
    auto view = session(shows_bytes());
    ASSERT_TRUE(shows(view, "ready"));
    measure(view);
    const auto drop = [&](std::vector<std::string> paths) {
        pw->simulate_input(ui::FileDropEvent{
            .phase = ui::FileDropEvent::Phase::Submit, .position = at(2, 2), .paths = std::move(paths)});
        settle();
    };
    drop({"/tmp/My File (1).txt", "/tmp/café"});
    // cat -v shows the bytes of "é" as M-CM-).
    EXPECT_TRUE(shows(view, "/tmp/My\\ File\\ \\(1\\).txt /tmp/cafM-CM-)")) << d.screen(view);
    drop({"/tmp/fine", "/tmp/evil\nrm -rf ~"});
    pw->simulate_text_input("|");
    EXPECT_TRUE(shows(view, "cafM-CM-) |")) << "the drop with a line feed typed nothing: " << d.screen(view);
}

}  // namespace
}  // namespace nuvoterminal::testing

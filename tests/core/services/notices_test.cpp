// The window's own notices: what stands, in what order, and for how long, on
// the test clock.
#include "src/services/notices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/app/test_app.h"
#include "ui/element/window.h"

namespace nuvoterminal::services {
namespace {

using namespace std::chrono_literals;

class WindowNotices : public ::testing::Test {
protected:
    // "id: body" of each notice shown, oldest first.
    std::vector<std::string> shown() {
        t.run_until_parked();
        std::vector<std::string> out;
        for (const Notice& n : Notices::shown(t.app())) out.push_back(n.id + ": " + n.body);
        return out;
    }
    void say(const std::string& id, const std::string& body) { Notices::say(t.app(), id, "Title", body); }
    void wait(std::chrono::milliseconds d) {
        t.advance_clock(d);
        t.run_until_parked();
    }
    // The ids of the notices `window` (none: the main window) shows, oldest first.
    std::vector<std::string> in(std::optional<ui::WindowId> window) {
        t.run_until_parked();
        std::vector<std::string> out;
        for (const Notice& n : Notices::shown_in(t.app(), window.value_or(ui::WindowId{}), !window)) {
            out.push_back(n.id);
        }
        return out;
    }
    // A window besides the main one, as the settings window is.
    ui::WindowId open_other() {
        other_ = std::make_shared<ui::Window>(t.app(), ui::WindowConfig{});
        const ui::WindowId id = t.app().add_window(other_);
        other_->set_id(id);
        return id;
    }
    void close_other() {
        t.app().update([&](ui::App& app) { app.remove_window(other_->id()); });
        other_.reset();
    }

    ui::headless::TestApp t;
    std::shared_ptr<ui::Window> other_;
};

TEST_F(WindowNotices, ALaterOneWithTheSameIdTakesItsPlaceAndPastTheMostTheOldestGoes) {
    EXPECT_TRUE(shown().empty());
    say("open", "first");
    say("paste", "second");
    say("open", "third");
    EXPECT_EQ(shown(), (std::vector<std::string>{"paste: second", "open: third"}));
    say("a", "fourth");
    say("b", "fifth");
    static_assert(Notices::kMost == 3);
    EXPECT_EQ(shown(), (std::vector<std::string>{"open: third", "a: fourth", "b: fifth"}));
}

TEST_F(WindowNotices, EachGoesWhenItsTimeHasPassedOrWhenDismissed) {
    int changes = 0;
    auto watch = t.app().observe_global<Notices>([&](ui::App&) { ++changes; });
    say("open", "first");
    wait(3s);
    say("paste", "second");
    wait(Notices::kStands - 3s - 1ms);
    EXPECT_EQ(shown(), (std::vector<std::string>{"open: first", "paste: second"}));
    wait(1ms);
    EXPECT_EQ(shown(), std::vector<std::string>{"paste: second"});
    // A notice said again stands its whole time from then.
    wait(2s);
    say("paste", "again");
    wait(Notices::kStands - 1ms);
    EXPECT_EQ(shown(), std::vector<std::string>{"paste: again"});
    wait(1ms);
    EXPECT_TRUE(shown().empty());

    say("open", "closed early");
    Notices::dismiss(t.app(), "open");
    Notices::dismiss(t.app(), "none such");
    EXPECT_TRUE(shown().empty());
    // Each say, expiry and dismissal was heard once; a dismissal of nothing was not.
    EXPECT_EQ(changes, 7);
}

TEST_F(WindowNotices, OneThatStandsUntilTakenAwayOutlastsTheTimedOnesAndTheirCrowd) {
    Notices::say(t.app(), "save", "Title", "failing", Stands::UntilTakenAway);
    say("open", "first");
    wait(Notices::kStands);
    EXPECT_EQ(shown(), std::vector<std::string>{"save: failing"});
    // Past the most, the timed ones make room, not it.
    say("a", "one");
    say("b", "two");
    say("c", "three");
    EXPECT_EQ(shown(), (std::vector<std::string>{"save: failing", "b: two", "c: three"}));
    wait(Notices::kStands);
    EXPECT_EQ(shown(), std::vector<std::string>{"save: failing"});
    // Said again for a while, it goes in time.
    say("save", "saved");
    wait(Notices::kStands);
    EXPECT_TRUE(shown().empty());
    Notices::say(t.app(), "save", "Title", "failing", Stands::UntilTakenAway);
    Notices::dismiss(t.app(), "save");
    EXPECT_TRUE(shown().empty());
}

// Three waits fill the window; a word said after them shows over the oldest
// wait, which shows again once the word has gone.
TEST_F(WindowNotices, TheNewestShowsOverWaitsThatComeBackWhenThereIsRoom) {
    Notices::waits(t.app(), "pasting", 1, "Pasting", "a paste");
    Notices::waits(t.app(), "opening", 1, "Opening", "a link");
    Notices::waits(t.app(), "starting", 1, "Starting", "a session");
    say("paste", "nothing pasted");
    EXPECT_EQ(shown(), (std::vector<std::string>{"opening: a link", "starting: a session", "paste: nothing pasted"}));
    wait(Notices::kStands - 1ms);
    EXPECT_EQ(shown(), (std::vector<std::string>{"opening: a link", "starting: a session", "paste: nothing pasted"}));
    wait(1ms);
    EXPECT_EQ(shown(), (std::vector<std::string>{"pasting: a paste", "opening: a link", "starting: a session"}));

    // A wait that ends makes room as well.
    say("open", "not opened");
    EXPECT_EQ(shown(), (std::vector<std::string>{"opening: a link", "starting: a session", "open: not opened"}));
    Notices::waited(t.app(), "opening", 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"pasting: a paste", "starting: a session", "open: not opened"}));
}

// A warning that a change will be lost stands for as long as the loss does,
// in whatever window it was said: waits said after it, and words said for a
// while, show beside it, not over it.
TEST_F(WindowNotices, AWarningOfALossStandsOverWhateverIsSaidAfterIt) {
    const ui::WindowId other = open_other();
    for (const std::optional<ui::WindowId> window : {std::optional<ui::WindowId>(), std::optional(other)}) {
        SCOPED_TRACE(window ? "in another window" : "in the main window");
        Notices::say(t.app(), "save", "Title", "failing", Stands::UntilTakenAway, Tone::Trouble, window);
        Notices::waits(t.app(), "pasting", 1, "Pasting", "a paste", window);
        Notices::waits(t.app(), "opening", 1, "Opening", "a link", window);
        Notices::waits(t.app(), "starting", 1, "Starting", "a session", window);
        EXPECT_EQ(shown(), (std::vector<std::string>{"save: failing", "opening: a link", "starting: a session"}));
        Notices::say(t.app(), "paste", "Title", "nothing pasted", Stands::Awhile, Tone::Trouble, window);
        EXPECT_EQ(shown(), (std::vector<std::string>{"save: failing", "starting: a session", "paste: nothing pasted"}));
        wait(Notices::kStands);
        Notices::waited(t.app(), "starting", 1);
        Notices::waited(t.app(), "opening", 1);
        Notices::waited(t.app(), "pasting", 1);
        EXPECT_EQ(shown(), std::vector<std::string>{"save: failing"});
        Notices::dismiss(t.app(), "save");
        EXPECT_TRUE(shown().empty());
    }
}

// However many are said, and wherever, no window shows more than the most,
// not even the main window as another's notices come to it.
TEST_F(WindowNotices, NoWindowShowsMoreThanTheMost) {
    const ui::WindowId other = open_other();
    for (const char* id : {"w", "x", "y", "z"}) {
        Notices::say(t.app(), id, "Title", "failing", Stands::UntilTakenAway, Tone::Trouble, other);
    }
    Notices::waits(t.app(), "pasting", 1, "Pasting", "a paste", other);
    for (const char* id : {"a", "b", "c", "d"}) say(id, "timed");
    Notices::waits(t.app(), "opening", 1, "Opening", "a link");
    // Warnings of a loss before the rest, then the newest.
    EXPECT_EQ(in(other), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(in(std::nullopt), (std::vector<std::string>{"c", "d", "opening"}));
    EXPECT_EQ(shown().size(), 2 * Notices::kMost);

    close_other();
    EXPECT_EQ(in(std::nullopt), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(shown().size(), Notices::kMost);
    Notices::dismiss(t.app(), "z");
    EXPECT_EQ(in(std::nullopt), (std::vector<std::string>{"w", "x", "y"}));
    for (const char* id : {"w", "x", "y"}) Notices::dismiss(t.app(), id);
    EXPECT_EQ(in(std::nullopt), (std::vector<std::string>{"c", "d", "opening"}));
    wait(Notices::kStands);
    EXPECT_EQ(in(std::nullopt), (std::vector<std::string>{"pasting", "opening"}));
}

// Past the most kept, the oldest of those that do not show goes: never one
// that shows, such as a warning of a loss said before them all.
TEST_F(WindowNotices, PastTheMostKeptTheOldestLeftOutGoes) {
    Notices::say(t.app(), "save", "Title", "failing", Stands::UntilTakenAway);
    for (std::size_t i = 0; i < Notices::kKept + 4; ++i) say(std::to_string(i), "timed");
    // Each dismissal of what shows lets the newest left out show.
    std::vector<std::string> seen;
    for (std::vector<std::string> now = shown(); !now.empty(); now = shown()) {
        const std::string id = now.back().substr(0, now.back().find(':'));
        seen.push_back(id);
        Notices::dismiss(t.app(), id);
    }
    std::vector<std::string> kept;
    for (std::size_t i = Notices::kKept + 3; i >= 5; --i) kept.push_back(std::to_string(i));
    kept.push_back("save");
    EXPECT_EQ(seen, kept);
}

// Those who wait under one id stand as one notice of something under way,
// which tells of the newest of them for as long as any waits: one ending
// leaves it to the newest left, and it goes with the last.
TEST_F(WindowNotices, OneStandsForEveryoneWhoWaitsTellingOfTheNewest) {
    Notices::waits(t.app(), "starting", 1, "Starting", "first");
    Notices::waits(t.app(), "starting", 2, "Starting", "second");
    Notices::waits(t.app(), "opening", 1, "Opening", "a link");
    EXPECT_EQ(shown(), (std::vector<std::string>{"starting: second", "opening: a link"}));
    EXPECT_EQ(Notices::shown(t.app()).front().tone, Tone::Underway);
    wait(Notices::kStands * 2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"starting: second", "opening: a link"}));
    Notices::waited(t.app(), "starting", 2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"opening: a link", "starting: first"}));
    // The end of one who no longer waits, or never did, changes nothing.
    Notices::waited(t.app(), "starting", 2);
    Notices::waited(t.app(), "opening", 2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"opening: a link", "starting: first"}));
    Notices::waited(t.app(), "starting", 1);
    EXPECT_EQ(shown(), std::vector<std::string>{"opening: a link"});
    Notices::waited(t.app(), "opening", 1);
    EXPECT_TRUE(shown().empty());
}

// Each notice stands in the window it was said for, crowding only that
// window's; one said for a window that is gone, or whose window closes,
// stands in the main window from then on, keeping its time.
TEST_F(WindowNotices, EachStandsInItsWindowAndThoseOfAClosedWindowMoveToTheMain) {
    const ui::WindowId other = open_other();
    say("main", "in the main window");
    Notices::say(t.app(), "late", "Title", "for a window gone", Stands::Awhile, Tone::Trouble, ui::WindowId{999});
    Notices::say(t.app(), "save", "Title", "failing", Stands::UntilTakenAway, Tone::Trouble, other);
    wait(3s);
    Notices::say(t.app(), "paste", "Title", "in the other window", Stands::Awhile, Tone::Trouble, other);
    say("a", "one");
    // Five stand: the most is counted in each window.
    EXPECT_EQ(in(other), (std::vector<std::string>{"save", "paste"}));
    EXPECT_EQ(in(std::nullopt), (std::vector<std::string>{"main", "late", "a"}));

    // Closed, its notices come to the main window, where the crowd makes room.
    wait(1s);
    int changes = 0;
    auto watch = t.app().observe_global<Notices>([&](ui::App&) { ++changes; });
    close_other();
    EXPECT_EQ(in(std::nullopt), (std::vector<std::string>{"save", "paste", "a"}));
    EXPECT_TRUE(in(other).empty());
    EXPECT_EQ(changes, 1);
    // A moved one keeps its time.
    wait(Notices::kStands - 1s - 1ms);
    EXPECT_EQ(in(std::nullopt), (std::vector<std::string>{"save", "paste", "a"}));
    wait(1ms);
    EXPECT_EQ(in(std::nullopt), std::vector<std::string>{"save"});
}

}  // namespace
}  // namespace nuvoterminal::services

// The window's own notices: what stands, in what order, and for how long, on
// the test clock.
#include "src/services/notices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ui/app/test_app.h"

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

    ui::headless::TestApp t;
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

}  // namespace
}  // namespace nuvoterminal::services

// The caret's blink: drawn as set only while the view holds the keyboard of
// the active window, blinking only then, and shown at once on output.
#include <gtest/gtest.h>

#include "src/term/view/caret.h"

namespace nuvoterminal::term::caret {
namespace {

TEST(Caret, HowItIsDrawnFollowsFocusAndTheWindow) {
    struct Case {
        const char* name;
        bool focused, active, blinks;
        Drawn drawn;
        bool ticks;  // whether the blink task's tick changes it
    };
    const Case cases[] = {
        {"focused in the active window, blinking", true, true, true, Drawn::AsSet, true},
        {"focused in the active window, steady", true, true, false, Drawn::AsSet, false},
        {"focused in an inactive window", true, false, true, Drawn::Hollow, false},
        {"not focused", false, true, true, Drawn::Hollow, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Caret caret;
        EXPECT_EQ(caret.draw(c.focused, c.active, c.blinks), c.drawn);
        EXPECT_EQ(caret.tick(), c.ticks);
    }
}

TEST(Caret, BlinksOffAndOnAndShowsOnOutput) {
    Caret caret;
    ASSERT_EQ(caret.draw(true, true, true), Drawn::AsSet);
    EXPECT_TRUE(caret.tick());
    EXPECT_EQ(caret.draw(true, true, true), Drawn::Off);
    EXPECT_TRUE(caret.tick());
    EXPECT_EQ(caret.draw(true, true, true), Drawn::AsSet);

    // Output in the off phase shows it at once.
    caret.tick();
    caret.show();
    EXPECT_EQ(caret.draw(true, true, true), Drawn::AsSet);

    // Losing the window in the off phase draws it (hollow) and stops the blink.
    caret.tick();
    EXPECT_EQ(caret.draw(true, false, true), Drawn::Hollow);
    EXPECT_FALSE(caret.tick());
    EXPECT_EQ(caret.draw(true, true, true), Drawn::AsSet);
}

}  // namespace
}  // namespace nuvoterminal::term::caret

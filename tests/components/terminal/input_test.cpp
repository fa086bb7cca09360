/*
 * Checks that each entry of the terminal's key binding table names a registered action that can be
 * built and cloned, and pins the first and last keystrokes.
 */
#include "components/terminal/input.h"

#include <gtest/gtest.h>

namespace nuvo_component::terminal::input {
namespace {

TEST(TerminalInput, EightActionsRegisteredAndBound) {
    const auto& registry = ui::ActionRegistry::global();
    // Asserted, not just expected, because the lookup of entry 7 below needs all eight.
    ASSERT_EQ(bindings().size(), 8u);
    for (const auto& b : bindings()) {
        SCOPED_TRACE(b.action);
        ASSERT_TRUE(registry.contains(b.action));
        // Built from any data; the data is ignored.
        const nlohmann::json data = {{"ignored", 1}};
        auto built = registry.build(b.action, &data);
        ASSERT_TRUE(built.has_value());
        EXPECT_EQ((*built)->name(), b.action);
        EXPECT_TRUE((*built)->equals(*(*built)->clone()));
    }
    EXPECT_EQ(bindings()[0].keystroke, "cmd-c");
    EXPECT_EQ(bindings()[7].keystroke, "shift-tab");
    EXPECT_FALSE(Copy().equals(Paste()));
}

}  // namespace
}  // namespace nuvo_component::terminal::input

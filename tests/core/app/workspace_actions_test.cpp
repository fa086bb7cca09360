// The workspace's actions as a key map sees them: built by name from JSON,
// except SelectSession, which only code makes; and the bindings they get.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "src/workspace/actions.h"
#include "src/workspace/keys.h"
#include "ui/app/app.h"
#include "ui/app/test_app.h"
#include "ui/keys/keymap.h"

namespace nuvoterminal::testing {
namespace {

// These tests check the workspace's actions at the two places a key map meets them: the global
// registry, which builds an action from a name and optional JSON, and the key bindings that
// bind_keys adds to an app. Actions without data must build whatever JSON comes with them, while
// SelectSession carries an index and is refused. The bindings are then compared one by one, in
// order, with a table of keys, action names and indexes.
TEST(WorkspaceActions, DatalessActionsBuildFromAnyJsonValue) {
    const char* names[] = {"nuvoterminal::NewSession",  "nuvoterminal::CloseSession",
                           "nuvoterminal::NextSession", "nuvoterminal::PreviousSession",
                           "nuvoterminal::LastSession", "nuvoterminal::ToggleSessions",
                           "nuvoterminal::TogglePanel"};
    const nlohmann::json values[] = {nullptr, 3, "x", nlohmann::json::object({{"index", 2}})};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        for (const auto& value : values) {
            auto built = ui::ActionRegistry::global().build(name, &value);
            ASSERT_TRUE(built) << built.error().alternate();
            EXPECT_EQ((*built)->name(), name);
        }
        auto bare = ui::ActionRegistry::global().build(name);
        ASSERT_TRUE(bare);
        // The action built without a value must equal the one built from 3, so the value leaves no
        // trace in it. The first star unwraps the build's result, the second the action it holds.
        EXPECT_TRUE((*bare)->equals(**ui::ActionRegistry::global().build(name, &values[1])));
    }
}

TEST(WorkspaceActions, SelectSessionIsMadeOnlyByCode) {
    // The data names a plausible index, so the refusal is about the action itself and not about a
    // malformed value.
    const nlohmann::json data = nlohmann::json::object({{"index", 2}});
    auto built = ui::ActionRegistry::global().build("nuvoterminal::SelectSession", &data);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().alternate(), "nuvoterminal::SelectSession cannot be built from JSON");

    // Though it cannot be built, the action is still registered and can be looked up with its
    // documentation.
    const auto* info = ui::ActionRegistry::global().find("nuvoterminal::SelectSession");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->documentation,
              "Shows the session at this place, from 0; past the last one, the key goes on to the program.");
    EXPECT_TRUE(SelectSession(2).equals(SelectSession(2)));
    EXPECT_FALSE(SelectSession(2).equals(SelectSession(3)));
    // Equality needs the same kind of action as well as the same index.
    EXPECT_FALSE(SelectSession(0).equals(LastSession{}));
}

TEST(WorkspaceActions, BindingsComeInTwoBatchesInTheWorkspaceContext) {
    ui::headless::TestApp t;
    workspace::bind_keys(t.app());
    const auto& bindings = t.app().keymap().bindings();
    struct Want {
        const char* keys;
        std::string_view action;
        // Empty for actions without data. Indexes count from 0 and keys from 1, so cmd-1 carries 0
        // and cmd-8 carries 7.
        std::optional<std::size_t> index;
    };
    // Rows stand in the order of binding, since they are compared by position: seven actions
    // without data, cmd-9 among them, then the eight SelectSession keys.
    const Want want[] = {
        {"cmd-b", ToggleSessions::kName, {}}, {"cmd-alt-b", TogglePanel::kName, {}},
        {"cmd-t", NewSession::kName, {}},     {"cmd-w", CloseSession::kName, {}},
        {"ctrl-tab", NextSession::kName, {}}, {"ctrl-shift-tab", PreviousSession::kName, {}},
        {"cmd-9", LastSession::kName, {}},    {"cmd-1", SelectSession::kName, 0},
        {"cmd-2", SelectSession::kName, 1},   {"cmd-3", SelectSession::kName, 2},
        {"cmd-4", SelectSession::kName, 3},   {"cmd-5", SelectSession::kName, 4},
        {"cmd-6", SelectSession::kName, 5},   {"cmd-7", SelectSession::kName, 6},
        {"cmd-8", SelectSession::kName, 7},
    };
    // The loop below indexes `want` by the bindings' count, so a different size has to stop the
    // test here.
    ASSERT_EQ(bindings.size(), std::size(want));
    const std::vector<ui::KeyContext> workspace{ui::KeyContext::parse_builtin("Workspace")};
    const std::vector<ui::KeyContext> elsewhere{ui::KeyContext::parse_builtin("Terminal")};
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        SCOPED_TRACE(want[i].keys);
        const ui::KeyBinding& b = bindings[i];
        ASSERT_EQ(b.keystrokes().size(), 1u);
        EXPECT_EQ(b.keystrokes()[0], ui::Keystroke::parse_builtin(want[i].keys));
        EXPECT_EQ(b.action().name(), want[i].action);
        // The name is the same for cmd-1 to cmd-8; comparing whole actions is what tells their
        // indexes apart.
        if (want[i].index) {
            EXPECT_TRUE(b.action().equals(SelectSession(*want[i].index)));
        }
        ASSERT_NE(b.predicate(), nullptr);
        EXPECT_TRUE(b.predicate()->eval(workspace));
        EXPECT_FALSE(b.predicate()->eval(elsewhere));
    }
}

}  // namespace
}  // namespace nuvoterminal::testing

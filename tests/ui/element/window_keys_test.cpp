// Multi-key bindings in a window: a pending sequence completes, breaks, or is
// settled by the timeout on the fake clock, and held-back keys that type text
// reach the focused element's input handler when they turn out unbound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/element/window_focus.h"
#include "ui/keys/keystroke_matcher.h"
#include "window_fixture.h"

namespace ui {
namespace {

using testing::WindowFixture;

// Sends keys to one focused editor and compares what it hears with what the bindings should make
// of them. SequenceTest binds the three actions, and each handler adds a line to one log, so the
// log shows both what ran and in which order. Text that the window types itself goes to TypedText
// instead. `press` sends a key and `wait` moves the fake clock, so timeouts need no real time.
struct SaveAll : ActionBase<SaveAll> {
    static constexpr std::string_view kName = "test_sequence::SaveAll";
};
struct Cut : ActionBase<Cut> {
    static constexpr std::string_view kName = "test_sequence::Cut";
};
struct Top : ActionBase<Top> {
    static constexpr std::string_view kName = "test_sequence::Top";
};
UI_REGISTER_ACTION(SaveAll);
UI_REGISTER_ACTION(Cut);
UI_REGISTER_ACTION(Top);

// Keeps only text that is put in for good; marked text is ignored and no caret position is given.
struct TypedText : PlatformInputHandler {
    std::string text;
    void replace_text_in_range(std::optional<ByteRange>, std::string_view t) override { text += t; }
    void replace_and_mark_text_in_range(std::optional<ByteRange>, std::string_view, std::optional<ByteRange>) override {
    }
    void unmark_text() override {}
    std::optional<Bounds> caret_bounds() override { return std::nullopt; }
};

KeyDownEvent typing(std::string_view keystroke) {
    KeyDownEvent e{Keystroke::parse_builtin(keystroke)};
    // Only a single-character key without modifiers carries text: "g" types "g", while "ctrl-k"
    // types nothing.
    if (e.keystroke.key.size() == 1 && !e.keystroke.modifiers.any()) e.keystroke.key_char = e.keystroke.key;
    return e;
}

// An editor that logs the actions and plain keys it hears and takes typed text.
class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // "ctrl-k" is a binding and also the start of a longer one, so it has to wait before it
        // can run. A single "g" only starts a sequence and has no binding to fall back on.
        f.app().bind_keys({KeyBinding::make("ctrl-k ctrl-s", SaveAll{}, "Editor"),
                           KeyBinding::make("ctrl-k", Cut{}, "Editor"), KeyBinding::make("g g", Top{}, "Editor")});
        f.render([&](Window& w, App&) -> AnyElement {
            w.focus_order().handle_input(editor.id(), text);
            return div()
                .key_context("Editor")
                .track_focus(editor)
                .size_full()
                .on_key_down([&](const KeyDownEvent& e, Window&, App&) { log.push_back("key " + e.keystroke.key); })
                .on_action<SaveAll>([&](const SaveAll&, Window&, App&) { log.push_back("save all"); })
                .on_action<Cut>([&](const Cut&, Window&, App&) { log.push_back("cut"); })
                .on_action<Top>([&](const Top&, Window&, App&) { log.push_back("top"); });
        });
        editor.focus(f.window());
        f.draw();
    }
    bool press(std::string_view keystroke) { return f.send(typing(keystroke)); }
    void wait(std::chrono::milliseconds d) {
        // Moving the clock makes timers due; running until parked lets their work finish before
        // the test looks at the log.
        f.test_app().advance_clock(d);
        f.test_app().run_until_parked();
    }

    WindowFixture f;
    FocusHandle editor;
    std::shared_ptr<TypedText> text = std::make_shared<TypedText>();
    std::vector<std::string> log;
};

TEST_F(SequenceTest, TheSecondKeyCompletesTheSequenceAndTheTimerIsDropped) {
    // The key counts as handled although no action has run yet: it is held back as the start of a
    // sequence.
    EXPECT_TRUE(press("ctrl-k"));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(press("ctrl-s"));
    EXPECT_EQ(log, (std::vector<std::string>{"save all"}));
    // Well past the timeout, so a timer left over from "ctrl-k" would have added "cut" by now.
    wait(KeystrokeMatcher::kSequenceTimeout * 2);
    EXPECT_EQ(log, (std::vector<std::string>{"save all"}));
}

TEST_F(SequenceTest, TheTimeoutRunsTheBindingOfTheKeysSoFar) {
    press("ctrl-k");
    wait(KeystrokeMatcher::kSequenceTimeout - std::chrono::milliseconds(1));
    EXPECT_TRUE(log.empty());
    wait(std::chrono::milliseconds(1));
    EXPECT_EQ(log, (std::vector<std::string>{"cut"}));
    // The matcher starts afresh: ctrl-s alone is a plain key now.
    press("ctrl-s");
    EXPECT_EQ(log, (std::vector<std::string>{"cut", "key s"}));
}

TEST_F(SequenceTest, EachKeyRestartsTheWait) {
    // Makes "ctrl-k ctrl-x" the start of a longer sequence, so that the second key keeps it
    // pending. The test tells a restarted wait from a single one only while the timeout lies
    // between 800 ms and 1.6 s.
    f.app().bind_keys({KeyBinding::make("ctrl-k ctrl-x ctrl-y", SaveAll{}, "Editor")});
    press("ctrl-k");
    wait(std::chrono::milliseconds(800));
    press("ctrl-x");
    wait(std::chrono::milliseconds(800));  // 1.6 s after the first key, 0.8 s after the last
    EXPECT_TRUE(log.empty());
    press("ctrl-y");
    EXPECT_EQ(log, (std::vector<std::string>{"save all"}));
}

TEST_F(SequenceTest, UnboundHeldKeysAreReplayedAndTypeTheirText) {
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        bool wait_out;
        std::vector<std::string> log;
        std::string typed;  // by the window for held-back keys
        bool last_handled;  // false: the platform types the last key's text itself
    };
    const Case cases[] = {
        {"timed out", {"g"}, true, {"key g"}, "g", false},
        {"broken by a key", {"g", "x"}, false, {"key g", "key x"}, "g", false},
        {"completed", {"g", "g"}, false, {"top"}, "", true},
        {"completed then a key", {"g", "g", "g"}, true, {"top", "key g"}, "g", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the text are shared by the cases. No keys stay pending from one to the next,
        // as each case ends with its sequence completed, broken or timed out.
        log.clear();
        text->text.clear();
        bool handled = false;
        // Keeps the result of the last key only. In "broken by a key" that is x, which the window
        // leaves to the platform, so the typed text is "g" and not "gx".
        for (const char* k : c.keys) handled = press(k);
        if (c.wait_out) wait(KeystrokeMatcher::kSequenceTimeout);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(text->text, c.typed);
        // After a wait, the last key was settled only once `press` had returned, so its result is
        // not compared.
        if (!c.wait_out) {
            EXPECT_EQ(handled, c.last_handled);
        }
    }
}

}  // namespace
}  // namespace ui

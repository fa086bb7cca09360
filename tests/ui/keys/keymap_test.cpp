/*
 * Follows a key press through to the code that handles it. Actions are registered by name in one
 * global registry, bindings tie keystrokes and an optional context to an action, and a keymap
 * answers which bindings apply, best first. A matcher sits in front of the keymap and holds back
 * keys that may begin a longer sequence. The dispatch functions then offer the chosen actions to
 * listeners along a path of nodes, from the root to the focused one. Order matters throughout: the
 * order of adding bindings, of the context levels and of the nodes all decide who wins.
 */
#include "ui/keys/keymap.h"
#include "ui/keys/dispatch.h"
#include "ui/keys/keystroke_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keymap_test {

// An action without fields equals any other of its type. The text in kName is what lookups and the
// expected lists below use, so renaming it means changing those strings too.
struct FocusNext : ui::ActionBase<FocusNext> {
    static constexpr std::string_view kName = "test_keys::FocusNext";
};
struct SendTab : ui::ActionBase<SendTab> {
    static constexpr std::string_view kName = "test_keys::SendTab";
};
struct Copy : ui::ActionBase<Copy> {
    static constexpr std::string_view kName = "test_keys::Copy";
};
struct Quit : ui::ActionBase<Quit> {
    static constexpr std::string_view kName = "test_keys::Quit";
    static constexpr std::string_view kDocumentation = "Quits.";
    // An alias leads to the same registry entry as the current name, so bindings that still say
    // "test_keys::Exit" load as Quit.
    static constexpr std::array<std::string_view, 1> kDeprecatedAliases = {"test_keys::Exit"};
};
// With no from_json and a required index, this action can be bound from code but not loaded from
// user data; the load test relies on that.
struct SelectSession : ui::ActionBase<SelectSession> {
    static constexpr std::string_view kName = "test_keys::SelectSession";
    explicit SelectSession(std::size_t i) : index(i) {}
    std::size_t index;
    // Equality on the index lets a lookup by action tell SelectSession(0) from SelectSession(1).
    friend bool operator==(const SelectSession&, const SelectSession&) = default;
};
struct Zoom : ui::ActionBase<Zoom> {
    static constexpr std::string_view kName = "test_keys::Zoom";
    explicit Zoom(int n = 1) : steps(n) {}
    int steps;
    friend bool operator==(const Zoom&, const Zoom&) = default;
    static ui::Result<Zoom> from_json(const nlohmann::json* data) {
        // A null pointer means that no data was given, which is valid and yields the default of
        // one step.
        if (data == nullptr) return Zoom{};
        // The order of the checks matters: operator[] on a const JSON object needs the key to
        // exist, so contains() must come first. A string such as "many" gets as far as the last
        // check and fails there.
        if (!data->is_object() || !data->contains("steps") || !(*data)["steps"].is_number_integer()) {
            // The doubled braces are format escapes and come out as single ones in the message.
            return ui::fail("test_keys::Zoom wants {{\"steps\": integer}}");
        }
        return Zoom((*data)["steps"].get<int>());
    }
};

// Each action is registered once here; adding the same name again ends the process, as a death
// test below shows.
UI_REGISTER_ACTION(FocusNext);
UI_REGISTER_ACTION(SendTab);
UI_REGISTER_ACTION(Copy);
UI_REGISTER_ACTION(Quit);
UI_REGISTER_ACTION(SelectSession);
UI_REGISTER_ACTION(Zoom);

using ui::KeyBinding;
using ui::KeyContext;
using ui::Keymap;

// Levels are listed from the outermost to the innermost, and an empty list stands for no context.
std::vector<KeyContext> stack_of(std::initializer_list<const char*> levels) {
    std::vector<KeyContext> out;
    for (const char* l : levels) out.push_back(KeyContext::parse_builtin(l));
    return out;
}

// The order of the bindings is kept, so comparing the names checks precedence as well as
// membership.
std::vector<std::string> names(const std::vector<KeyBinding>& bindings) {
    std::vector<std::string> out;
    for (const auto& b : bindings) out.emplace_back(b.action().name());
    return out;
}

std::vector<std::string> input_names(const Keymap& keymap, const char* keys, std::initializer_list<const char*> stack) {
    // Dereferenced unchecked: the keys must parse. Only the matched bindings are passed on, not
    // whether a longer sequence is possible.
    auto input = *ui::parse_keystrokes(keys);
    return names(keymap.bindings_for_input(input, stack_of(stack)).bindings);
}

// The kit's focus keys, the terminal keys that mask them, and the editor's tab.
Keymap focus_and_terminal_keymap() {
    // "tab" is bound in three contexts, so the stack alone decides the outcome.
    Keymap keymap;
    keymap.add_bindings(
        {KeyBinding::make("tab", FocusNext{}, "NuvoFocus"), KeyBinding::make("f6", FocusNext{}, "NuvoFocus")});
    keymap.add_bindings({KeyBinding::make("tab", SendTab{}, "NuvoTerminal")});
    // Identifiers match whole, so this mask for "Terminal" leaves the "NuvoTerminal" binding
    // alone.
    keymap.add_bindings(
        {KeyBinding::make("tab", ui::NoAction{}, "Terminal"), KeyBinding::make("cmd-c", Copy{}, "Terminal")});
    // Without a context the binding applies on any stack, even an empty one.
    keymap.add_bindings({KeyBinding::make("cmd-q", Quit{})});
    return keymap;
}

TEST(Keymap, InnermostContextWinsAndNoActionMasksOuterBindings) {
    const Keymap keymap = focus_and_terminal_keymap();
    struct Case {
        const char* name;
        const char* keys;
        std::initializer_list<const char*> stack;
        std::vector<std::string> expected;
    };
    // Bindings are ranked by the depth at which their context holds. On {NuvoFocus, NuvoTerminal}
    // SendTab matches at 2 and FocusNext at 1, so both are returned in that order. On {Workspace,
    // NuvoFocus, Terminal} the NoAction at 3 hides FocusNext at 2, but only for "tab", so "f6"
    // still gets through.
    const Case cases[] = {
        {"focus scope alone", "tab", {"Workspace", "NuvoFocus"}, {"test_keys::FocusNext"}},
        {"deeper terminal context",
         "tab",
         {"NuvoFocus", "NuvoTerminal"},
         {"test_keys::SendTab", "test_keys::FocusNext"}},
        {"no-op in Terminal masks the focus key", "tab", {"Workspace", "NuvoFocus", "Terminal"}, {}},
        {"mask only for its keystroke", "f6", {"Workspace", "NuvoFocus", "Terminal"}, {"test_keys::FocusNext"}},
        {"no context: nothing", "tab", {}, {}},
        {"global binding anywhere", "cmd-q", {"Workspace", "Terminal"}, {"test_keys::Quit"}},
        {"global binding with no context", "cmd-q", {}, {"test_keys::Quit"}},
        {"modifiers must match", "shift-tab", {"NuvoFocus"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(input_names(keymap, c.keys, c.stack), c.expected);
    }
}

TEST(Keymap, LaterBindingsWinAtTheSameDepth) {
    Keymap keymap;
    keymap.add_bindings({KeyBinding::make("cmd-k", Copy{}, "Editor")});
    keymap.add_bindings({KeyBinding::make("cmd-k", Quit{}, "Editor")});
    EXPECT_EQ(input_names(keymap, "cmd-k", {"Editor"}),
              (std::vector<std::string>{"test_keys::Quit", "test_keys::Copy"}));
    // Added last at the same depth, the NoAction outranks both earlier bindings and hides them.
    keymap.add_bindings({KeyBinding::make("cmd-k", ui::NoAction{}, "Editor")});
    EXPECT_TRUE(input_names(keymap, "cmd-k", {"Editor"}).empty());
}

// This is the reverse lookup, from an action to its keys, with no context stack to consult. A
// later NoAction therefore removes a binding only when both its keystrokes and its context match.
TEST(Keymap, BindingsForActionSkipThoseALaterNoActionDisables) {
    Keymap keymap;
    keymap.add_bindings({
        KeyBinding::make("cmd-c", Copy{}, "Terminal"),
        KeyBinding::make("ctrl-insert", Copy{}, "Terminal"),
        KeyBinding::make("cmd-c", Copy{}, "NuvoInput"),
        KeyBinding::make("cmd-1", SelectSession(0), "Workspace"),
        KeyBinding::make("cmd-2", SelectSession(1), "Workspace"),
    });
    keymap.add_bindings({KeyBinding::make("ctrl-insert", ui::NoAction{}, "Terminal")});
    // A NoAction with another context disables nothing.
    keymap.add_bindings({KeyBinding::make("cmd-c", ui::NoAction{}, "Settings")});

    std::vector<std::string> texts;
    // The remaining bindings come back in the order they were added. Each one has a context here,
    // so predicate() can be dereferenced.
    for (const auto& b : keymap.bindings_for_action(Copy{})) {
        texts.push_back(b.keystrokes_text() + " in " + b.predicate()->to_string());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"cmd-c in Terminal", "cmd-c in NuvoInput"}));

    // Actions with values match only equal values.
    auto second = keymap.bindings_for_action(SelectSession(1));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].keystrokes_text(), "cmd-2");
    EXPECT_TRUE(keymap.bindings_for_action(SelectSession(7)).empty());
}

TEST(Keymap, SequencesWaitForTheirNextKeystroke) {
    Keymap keymap;
    // "cmd-k" is both a whole binding and the start of "cmd-k cmd-s", so the matcher can't decide
    // on the first press.
    keymap.add_bindings({
        KeyBinding::make("cmd-k cmd-s", Quit{}, "Workspace"),
        KeyBinding::make("cmd-k", Copy{}, "Workspace"),
        KeyBinding::make("g g", FocusNext{}, "Workspace"),
    });
    const auto stack = stack_of({"Workspace"});
    // One matcher serves the whole test, so each part has to finish with nothing pending or its
    // keys would leak into the next.
    ui::KeystrokeMatcher matcher;
    auto key = [](const char* k) { return *ui::Keystroke::parse(k); };

    // A completed sequence.
    auto o = matcher.push(key("cmd-k"), keymap, stack);
    EXPECT_TRUE(o.pending);
    // Copy must not run yet, since the next key may complete the longer binding.
    EXPECT_TRUE(o.steps.empty());
    o = matcher.push(key("cmd-s"), keymap, stack);
    EXPECT_FALSE(o.pending);
    // The completed sequence is one step that covers both keystrokes; the shorter Copy binding is
    // dropped.
    ASSERT_EQ(o.steps.size(), 1u);
    EXPECT_EQ(names(o.steps[0].bindings), (std::vector<std::string>{"test_keys::Quit"}));
    EXPECT_EQ(ui::keystrokes_to_string(o.steps[0].keystrokes), "cmd-k cmd-s");

    // A sequence broken off: the shorter binding runs, then the new key is plain.
    (void)matcher.push(key("cmd-k"), keymap, stack);
    o = matcher.push(key("x"), keymap, stack);
    // "cmd-k x" matches nothing, so the held key is settled first and gives Copy. Then "x" gets a
    // step of its own with no bindings, which leaves it to be treated as ordinary input.
    ASSERT_EQ(o.steps.size(), 2u);
    EXPECT_EQ(names(o.steps[0].bindings), (std::vector<std::string>{"test_keys::Copy"}));
    EXPECT_TRUE(o.steps[1].bindings.empty());
    EXPECT_EQ(o.steps[1].keystrokes[0].key, "x");

    // A prefix with no binding of its own is replayed as plain keys on timeout.
    o = matcher.push(key("g"), keymap, stack);
    EXPECT_TRUE(o.pending);
    // flush() ends the wait without another key. "g" alone has no binding, so its step comes back
    // empty instead of being lost.
    o = matcher.flush();
    ASSERT_EQ(o.steps.size(), 1u);
    EXPECT_TRUE(o.steps[0].bindings.empty());
    EXPECT_FALSE(matcher.has_pending());

    // Outside the context nothing waits.
    o = matcher.push(key("g"), keymap, stack_of({"Settings"}));
    // "g g" is bound in Workspace only, so under Settings its first key is not a prefix and is
    // released at once.
    EXPECT_FALSE(o.pending);
    ASSERT_EQ(o.steps.size(), 1u);
    EXPECT_TRUE(o.steps[0].bindings.empty());
}

TEST(Keymap, LoadReportsBadUserDataAsErrors) {
    struct Case {
        const char* keys;
        const char* action;
        const char* context;
        const char* error;
    };
    // Each row has one bad part, and the message must name that part. Only the top message is
    // compared, so the detail about the modifier "shft" is not expected here.
    const Case cases[] = {
        {"cmd-x", "test_keys::Nope", "", "unknown action \"test_keys::Nope\""},
        {"cmd-q", "test_keys::Quit", "Workspace &&", "bad key context predicate \"Workspace &&\""},
        {"cmd-shft-q", "test_keys::Quit", "", "bad keystroke \"cmd-shft-q\""},
        {"cmd-1", "test_keys::SelectSession", "", "test_keys::SelectSession cannot be built from JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // The null pointer means the binding carries no action data.
        auto b = KeyBinding::load(c.keys, c.action, nullptr, c.context);
        ASSERT_FALSE(b.has_value());
        EXPECT_EQ(b.error().message(), c.error);
    }
    auto ok = KeyBinding::load("cmd-q", "test_keys::Exit", nullptr, "Workspace");  // an old name
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->action().is<Quit>());
}

TEST(KeymapDeathTest, MalformedBuiltInBindingStops) {
    // Bindings written in code stop the process where loaded ones return an error. The printed
    // text also includes the cause, hence the longer pattern.
    EXPECT_DEATH(KeyBinding::make("cmd-shft-k", Quit{}), "bad keystroke \"cmd-shft-k\": unknown modifier \"shft\"");
    EXPECT_DEATH(KeyBinding::make("cmd-k", Quit{}, "Terminal >"), "bad key context predicate \"Terminal >\"");
}

TEST(ActionRegistry, BuildsByNameWithOptionalData) {
    const auto& registry = ui::ActionRegistry::global();
    // Actions without fields ignore any data.
    for (const char* data : {"null", "{}", "\"x\"", "[1,2]"}) {
        SCOPED_TRACE(data);
        auto a = registry.build_from_text("test_keys::Copy", data);
        ASSERT_TRUE(a.has_value()) << a.error().message();
        // equals() takes any action and compares type before value, so a Copy differs from a Quit
        // even though neither has fields.
        EXPECT_TRUE((*a)->equals(Copy{}));
        EXPECT_FALSE((*a)->equals(Quit{}));
    }
    auto zoom = registry.build_from_text("test_keys::Zoom", R"({"steps": 3})");
    ASSERT_TRUE(zoom.has_value());
    EXPECT_TRUE((*zoom)->equals(Zoom(3)));
    EXPECT_FALSE((*zoom)->equals(Zoom(2)));
    // No data reaches from_json as a null pointer, so the result equals Zoom{} with one step.
    auto plain = registry.build("test_keys::Zoom");
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE((*plain)->equals(Zoom{}));

    struct Bad {
        const char* name;
        const char* data;
        const char* error;
    };
    // The first row is valid JSON that the action itself rejects, so the message is Zoom's own.
    // The second is cut off and fails as JSON before Zoom could judge it.
    const Bad bad[] = {
        {"test_keys::Zoom", R"({"steps": "many"})", "test_keys::Zoom wants {\"steps\": integer}"},
        {"test_keys::Zoom", R"({"steps": )", "action data for test_keys::Zoom is not valid JSON"},
        {"nuvo::Nothing", "{}", "unknown action \"nuvo::Nothing\""},
        {"", "{}", "unknown action \"\""},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.data);
        auto a = registry.build_from_text(b.name, b.data);
        ASSERT_FALSE(a.has_value());
        EXPECT_EQ(a.error().message(), b.error);
    }

    const ui::ActionInfo* quit = registry.find("test_keys::Quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->documentation, "Quits.");
    // Comparing pointers shows that the alias shares one entry with the current name and isn't a
    // copy of it.
    EXPECT_EQ(registry.find("test_keys::Exit"), quit);
    EXPECT_TRUE(registry.contains("ui::NoAction"));
    auto clone = Zoom(4).clone();
    EXPECT_TRUE(clone->equals(Zoom(4)));
    EXPECT_EQ(clone->name(), "test_keys::Zoom");
}

TEST(ActionRegistryDeathTest, RegisteringANameTwiceStops) {
    // Copy is already registered at the top, so a single add() is enough to make the duplicate.
    EXPECT_DEATH(ui::ActionRegistry::global().add<Copy>(), "action test_keys::Copy is registered twice");
}

// ---- Dispatch along a path --------------------------------------------------

struct Recorder {
    // Listeners write here through a captured pointer to the recorder, so it must outlive them and
    // stay in place.
    std::vector<std::string> log;

    // Passing flip makes the listener do the opposite of its phase's default. Capture carries on
    // unless stopped, while bubble ends at the first listener unless that one asks to propagate.
    ui::ActionListener on(std::type_index action, ui::DispatchPhase phase, std::string name, bool flip = false) {
        // The name and flip are copied because they are locals of on() and the listener runs after
        // it has returned.
        return ui::ActionListener{action, phase, [this, name, flip](const ui::Action&, ui::DispatchControl& c) {
                                      log.push_back(name);
                                      if (flip) {
                                          if (c.phase() == ui::DispatchPhase::Capture)
                                              c.stop_propagation();
                                          else
                                              c.propagate();
                                      }
                                  }};
    }
};

TEST(ActionDispatch, CaptureRunsOutsideInThenBubbleInsideOut) {
    Recorder r;
    const auto copy = std::type_index(typeid(Copy));
    std::vector<ui::DispatchNode> path(3);
    path[0].context = KeyContext::parse_builtin("Workspace");
    path[0].listeners = {r.on(copy, ui::DispatchPhase::Capture, "root capture"),
                         r.on(copy, ui::DispatchPhase::Bubble, "root bubble")};
    // This node has no context of its own, so it takes part in dispatch but adds no level to the
    // context stack.
    path[1].listeners = {r.on(copy, ui::DispatchPhase::Capture, "middle capture"),
                         r.on(copy, ui::DispatchPhase::Bubble, "middle bubble", /*declines*/ true)};
    path[2].context = KeyContext::parse_builtin("Terminal");
    path[2].listeners = {r.on(std::type_index(typeid(Quit)), ui::DispatchPhase::Bubble, "focused quit")};

    EXPECT_TRUE(ui::dispatch_action(path, Copy{}));
    // The focused node listens only for Quit and stays silent. The middle bubble listener
    // declines, which lets the action travel on to the root.
    EXPECT_EQ(r.log, (std::vector<std::string>{"root capture", "middle capture", "middle bubble", "root bubble"}));

    // A capture listener that stops the action ends the dispatch there.
    r.log.clear();
    path[0].listeners[0] = r.on(copy, ui::DispatchPhase::Capture, "root capture stops", /*stops*/ true);
    // Stopping in the capture phase counts as handling, so the result is true although no bubble
    // listener ran.
    EXPECT_TRUE(ui::dispatch_action(path, Copy{}));
    EXPECT_EQ(r.log, (std::vector<std::string>{"root capture stops"}));

    auto stack = ui::context_stack(path);
    // Three nodes give two levels, since the middle one has no context; Terminal is therefore at
    // index 1.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_TRUE(stack[1].contains("Terminal"));
}

TEST(ActionDispatch, DecliningEverywhereFallsBackToAppHandlersThenTheNextBinding) {
    Recorder r;
    std::vector<ui::DispatchNode> path(1);
    path[0].listeners = {r.on(std::type_index(typeid(SendTab)), ui::DispatchPhase::Bubble, "send tab declines", true),
                         r.on(std::type_index(typeid(FocusNext)), ui::DispatchPhase::Bubble, "focus next")};
    int fallback_calls = 0;
    auto fallback = [&](const ui::Action&) {
        ++fallback_calls;
        // Returning false says the app level did not handle the action either, which lets the next
        // binding have its turn.
        return false;
    };
    const Keymap keymap = focus_and_terminal_keymap();
    auto match = keymap.bindings_for_input(*ui::parse_keystrokes("tab"), stack_of({"NuvoFocus", "NuvoTerminal"}));
    // SendTab comes first as the deeper match. Its listener declines and the fallback refuses, so
    // FocusNext is tried and its listener takes it before the fallback is asked again.
    EXPECT_TRUE(ui::dispatch_bindings(path, match.bindings, fallback));
    EXPECT_EQ(r.log, (std::vector<std::string>{"send tab declines", "focus next"}));
    EXPECT_EQ(fallback_calls, 1);  // SendTab went unhandled before FocusNext was tried

    // Nothing handles Quit on the path: the app-level handler does.
    EXPECT_TRUE(ui::dispatch_action(path, Quit{}, [](const ui::Action& a) { return a.is<Quit>(); }));
    // With no listener for Copy and no fallback given, the action goes unhandled and the result is
    // false.
    EXPECT_FALSE(ui::dispatch_action(path, Copy{}));
}

}  // namespace keymap_test

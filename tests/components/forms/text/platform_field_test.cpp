// The text field in a window registered with the App and driven through its
// headless platform window: keys, clicks, typed text and input-method
// compositions arrive the way the platform delivers them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/assets/assets.h"
#include "components/forms/text/actions.h"
#include "components/forms/text/clipboard.h"
#include "components/forms/text/element.h"
#include "components/forms/text/later_clipboard.h"
#include "components/forms/text/text_input.h"
#include "components/theme/theme.h"
#include "ui/app/test_app.h"
#include "ui/app/windows.h"
#include "ui/backend/headless/headless_window.h"
#include "ui/element/div.h"
#include "ui/element/window.h"

namespace nuvo_component::forms::text {
namespace {

using fakes::LaterClipboard;

using namespace std::chrono_literals;

const std::string kNi = "\xE3\x81\xAB";  // に
const std::string kHo = "\xE3\x81\xBB";  // ほ

class PlatformField : public ::testing::Test {
protected:
    void SetUp() override {
        theme::Theme::init(t_.app());
        actions::bind_keys(t_.app());
        ASSERT_TRUE(assets::load_fonts(*platform_.text_system()));
    }

    // A field (built by `build`) beside a second focusable box, in a window the
    // App knows, over a headless platform window.
    void open(std::function<TextInput(TextInput)> build = {}) {
        auto opened = ui::open_window(t_.app(), platform_, ui::WindowOptions{.size = {400, 200}}, [&](ui::Window& w) {
            field_ = t_.app().new_entity<TextInput>([&](ui::Context<TextInput>& cx) {
                TextInput f = TextInput::create(w, cx);
                return build ? build(std::move(f)) : std::move(f);
            });
            w.set_root([this](ui::Window& win, ui::App& app) -> ui::AnyElement {
                return ui::AnyElement(
                    ui::Div()
                        .on_key_down([this](const ui::KeyDownEvent& e, ui::Window&, ui::App&) {
                            if (e.keystroke.key == "escape") ++outer_escapes_;
                        })
                        .p(ui::px(10))
                        .child(ui::Div().w(ui::px(300)).child(element::render_field(field_, win, app)))
                        .child(ui::Div().track_focus(elsewhere_).size(ui::px(20))));
            });
        });
        ASSERT_TRUE(opened);
        window_ = *opened;
        hw_ = platform_.windows().back();
        sub_ = t_.app().subscribe<InputEvent>(field_, [this](auto, InputEvent e, ui::App&) { events_.push_back(e); });
        draw();
        // Clicking the field focuses it and hands its input handler to the platform.
        const ui::Bounds b = get().layout()->bounds;
        send(ui::MouseDownEvent{ui::MouseButton::Left, b.origin + ui::Point{b.size.width - 1, 2}, {}, 1});
        send(ui::MouseUpEvent{ui::MouseButton::Left, b.origin + ui::Point{b.size.width - 1, 2}, {}, 1});
        ASSERT_TRUE(get().is_focused());
        ASSERT_NE(hw_->input_handler(), nullptr);
        events_.clear();
    }
    void draw() {
        t_.run_until_parked();
        window_->draw();
        t_.run_until_parked();
        if (window_->needs_draw()) window_->draw();
    }
    bool send(const ui::PlatformInput& in) {
        bool handled = hw_->simulate_input(in);
        draw();
        return handled;
    }
    // A key as the platform reports it, with the text it types when it types any.
    bool key(std::string_view keystroke, std::optional<std::string> typed = std::nullopt) {
        ui::KeyDownEvent e{ui::Keystroke::parse_builtin(keystroke)};
        e.keystroke.key_char = std::move(typed);
        return send(e);
    }
    void compose(const std::string& text) {
        hw_->simulate_composition(text);
        draw();
    }
    void commit(const std::string& text) {
        hw_->simulate_text_input(text);
        draw();
    }
    template <class F>
    void with(F f) {
        field_.update(t_.app(), [&](TextInput& t, ui::Context<TextInput>& cx) { f(t, cx); });
        draw();
    }
    const TextInput& get() { return field_.read(t_.app()); }
    size_t changes() const { return std::count(events_.begin(), events_.end(), InputEvent::Changed); }

    // The App keeps the window it registered, so the platform must outlive it.
    ui::headless::HeadlessWindowPlatform platform_;
    ui::headless::TestApp t_;
    std::shared_ptr<ui::Window> window_;
    ui::headless::HeadlessWindow* hw_ = nullptr;
    ui::Entity<TextInput> field_;
    ui::FocusHandle elsewhere_;
    ui::Subscription sub_;
    std::vector<InputEvent> events_;
    // Escapes that reached the field's owner.
    int outer_escapes_ = 0;
};

TEST_F(PlatformField, TypedKeysCompositionAndUndoThroughThePlatform) {
    open();
    key("a", "a");
    key("b", "b");
    key("left");
    EXPECT_EQ(get().text(), "ab");
    EXPECT_EQ(get().selection(), (ByteRange{1, 1}));
    EXPECT_EQ(changes(), 2u);

    // A composition between a and b: shown marked, told once at the commit.
    t_.advance_clock(1s);
    compose("n");
    compose(kNi + kHo);
    EXPECT_EQ(get().text(), "a" + kNi + kHo + "b");
    EXPECT_EQ(get().committed(), "ab");
    EXPECT_EQ(changes(), 2u);
    commit(kNi + kHo);
    compose("");  // SDL clears the composition after its commit
    EXPECT_EQ(get().text(), "a" + kNi + kHo + "b");
    EXPECT_EQ(get().selection(), (ByteRange{7, 7}));
    EXPECT_EQ(changes(), 3u);
    EXPECT_EQ(hw_->compositions_cleared(), 0);  // the platform ended it itself

    // The composition is its own undo step; the typing before it is another.
    EXPECT_TRUE(key("ctrl-z"));
    EXPECT_EQ(get().text(), "ab");
    EXPECT_TRUE(key("ctrl-z"));
    EXPECT_EQ(get().text(), "");
    EXPECT_TRUE(key("ctrl-shift-z"));
    EXPECT_EQ(get().text(), "ab");
}

TEST_F(PlatformField, AKeyThatRunsAnActionNeverTypesItsText) {
    open();
    with([](TextInput& t, auto& cx) {
        t.set_text("abc", cx);
        t.select(1, 1, cx);
    });
    events_.clear();
    struct Case {
        const char* keystroke;
        const char* typed;
        const char* text;
        ByteRange selection;
    };
    const Case cases[] = {
        {"enter", "\r", "abc", {1, 1}},        // submits a single-line field
        {"shift-enter", "\r", "abc", {1, 1}},  // Newline does nothing there, and still takes the key
        {"backspace", "\b", "bc", {0, 0}},    {"delete", "\x7f", "c", {0, 0}},
        {"ctrl-a", "a", "c", {0, 1}},         {"x", "x", "x", {1, 1}},  // an unbound key types
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keystroke);
        EXPECT_TRUE(key(c.keystroke, std::string(c.typed)));
        EXPECT_EQ(get().text(), c.text);
        EXPECT_EQ(get().selection(), c.selection);
    }
    EXPECT_EQ(std::count(events_.begin(), events_.end(), InputEvent::Submitted), 1);
}

TEST_F(PlatformField, DroppingACompositionItselfResetsThePlatformOne) {
    open();
    key("a", "a");
    t_.advance_clock(1s);

    compose("n");
    EXPECT_TRUE(key("ctrl-z"));  // undo ends the composition
    EXPECT_FALSE(get().state().marked);
    EXPECT_EQ(get().text(), "");
    EXPECT_EQ(hw_->compositions_cleared(), 1);

    compose("n");
    EXPECT_TRUE(key("ctrl-shift-z"));  // so does redo
    EXPECT_FALSE(get().state().marked);
    EXPECT_EQ(get().text(), "a");
    EXPECT_EQ(hw_->compositions_cleared(), 2);

    compose("n");
    EXPECT_TRUE(key("ctrl-shift-z"));  // nothing left to redo: the composition stays
    EXPECT_TRUE(get().state().marked);
    EXPECT_EQ(hw_->compositions_cleared(), 2);

    with([](TextInput& t, auto& cx) { t.set_text("z", cx); });
    EXPECT_EQ(hw_->compositions_cleared(), 3);
    EXPECT_EQ(get().text(), "z");

    // Losing the focus commits what shows and resets the platform's composition.
    compose("q");
    elsewhere_.focus(*window_);
    draw();
    EXPECT_FALSE(get().is_focused());
    EXPECT_EQ(hw_->compositions_cleared(), 4);
    EXPECT_EQ(get().text(), "zq");
    EXPECT_FALSE(get().state().marked);

    // set_text without a composition has nothing to reset.
    with([](TextInput& t, auto& cx) { t.set_text("y", cx); });
    EXPECT_EQ(hw_->compositions_cleared(), 4);
}

TEST_F(PlatformField, AnEmptyCompositionWithNothingMarkedKeepsTheSelection) {
    // Input methods clear compositions that never began (on focus, after each
    // commit); that must not eat the selected text.
    open();
    with([](TextInput& t, auto& cx) { t.set_text("hello", cx); });
    EXPECT_TRUE(key("ctrl-a"));
    events_.clear();
    compose("");
    EXPECT_EQ(get().text(), "hello");
    EXPECT_EQ(get().selection(), (ByteRange{0, 5}));
    EXPECT_TRUE(events_.empty());

    // A composition begun over the selection and then cancelled does delete it,
    // as an edit that can be undone.
    compose("n");
    EXPECT_EQ(get().text(), "n");
    compose("");
    EXPECT_EQ(get().text(), "");
    EXPECT_EQ(changes(), 1u);
    EXPECT_TRUE(key("ctrl-z"));
    EXPECT_EQ(get().text(), "hello");
}

TEST_F(PlatformField, DigitsOnlyFieldShowsComposedLettersUntilTheCommit) {
    open([](TextInput f) { return std::move(f).filter([](char32_t c) { return c >= '0' && c <= '9'; }); });
    compose("ab");
    EXPECT_EQ(get().text(), "ab");
    commit("ab");
    EXPECT_EQ(get().text(), "");
    EXPECT_EQ(changes(), 0u);
    key("7", "7");
    EXPECT_EQ(get().text(), "7");
}

// Escape gives up a paste that waits and goes no further (an owner's Escape
// closes a dialog or ends a rename); what was typed and composed behind the
// paste then lands, in order. With no paste waiting, Escape reaches the owner.
TEST_F(PlatformField, EscapeGivesUpAWaitingPasteAndGoesNoFurther) {
    open();
    LaterClipboard later;
    with([&](TextInput& t, auto& cx) { EXPECT_TRUE(t.handle(actions::Paste{}, &later, cx)); });
    key("a", "a");
    compose(kNi);
    commit(kNi);
    key("left");
    EXPECT_EQ(get().text(), "");
    EXPECT_TRUE(key("escape"));
    EXPECT_EQ(outer_escapes_, 0);
    EXPECT_EQ(later.given_up, 1U);
    EXPECT_EQ(get().text(), "a" + kNi);
    EXPECT_EQ(get().selection(), (ByteRange{1, 1}));

    key("escape");
    EXPECT_EQ(outer_escapes_, 1);
    later.asked[0](ui::ClipboardRead::of_text("late"));
    draw();
    EXPECT_EQ(get().text(), "a" + kNi);
}

}  // namespace
}  // namespace nuvo_component::forms::text

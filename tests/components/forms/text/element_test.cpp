/*
 * Drives a real text field inside a headless window and checks its text, selection, scroll offset,
 * laid-out lines and painted primitives. Input reaches the field as platform events, as direct
 * updates of the entity, or through the input method calls, and the fixture's helpers run the
 * pending tasks and redraw before returning, so the next check reads the layout of a fresh frame.
 * A test calls open first, because the field, its layout and the line height used for aiming the
 * pointer do not exist before it. A second fixture adds helpers that read back drawn characters,
 * for texts far longer than one frame lays out.
 */
#include "components/forms/text/element.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <fmt/format.h>

#include "../../../ui/text/font_files.h"
#include "common/utf8.h"
#include "components/forms/text/actions.h"
#include "components/forms/text/geometry.h"
#include "components/forms/text/input_handler.h"
#include "components/forms/text/window.h"
#include "components/kit/scene_probe.h"
#include "components/theme/theme.h"
#include "ui/app/test_app.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"
#include "ui/text/text_system.h"

namespace nuvo_component::forms::text {
namespace {

using ui::Point;

// Counts the scene entries whose variant holds a P. P must be one of the primitive's alternatives,
// or the call does not compile.
template <class P>
size_t count(ui::Scene& scene) {
    size_t n = 0;
    for (const auto& e : scene.entries()) n += std::holds_alternative<P>(e.primitive) ? 1 : 0;
    return n;
}

// A field in a headless window, drawn in DejaVu Sans Mono at 10 px so that every
// character has the same advance.
class FieldWindow : public ::testing::Test {
protected:
    // The font goes into the text system before the window is made, since the window is configured
    // with that system. A skip here also skips the test body, so a machine without the font
    // reports no failures.
    void SetUp() override {
        auto font = ui::test::read_font(ui::test::kDejaVuMono);
        if (!font) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
        text_system_ = std::make_shared<ui::TextSystem>();
        ASSERT_TRUE(text_system_->add_fonts(std::span(&*font, 1)));
        theme::Theme::init(t_.app());
        actions::bind_keys(t_.app());
        window_ =
            std::make_shared<ui::Window>(t_.app(), ui::WindowConfig{.size = {400, 300}, .text_system = text_system_});
        ui::TextRun run;
        run.font.family = "DejaVu Sans Mono";
        // Shapes ten digits at the size the root element uses, 10 px, and takes a tenth of the
        // width. Changing the text size in open without changing it here would put each pointer
        // position computed by at() in the wrong column.
        advance_ = text_system_->shape_line("0123456789", 10, std::span(&run, 1)).width() / 10;
    }

    // Creates the field, lets `build` configure it by value, then mounts it in a box `width`
    // pixels wide. Without a `build` the field stays as create made it: one line, no placeholder,
    // not masked.
    void open(float width, std::function<TextInput(TextInput)> build = {}) {
        field_ = t_.app().new_entity<TextInput>([&](ui::Context<TextInput>& cx) {
            TextInput f = TextInput::create(*window_, cx);
            return build ? build(std::move(f)) : std::move(f);
        });
        // The closure outlives this call, so it copies `width` and reaches the field through the
        // fixture. It renders the field anew whenever the window asks for its root.
        window_->set_root([this, width](ui::Window& w, ui::App& app) -> ui::AnyElement {
            return ui::AnyElement(ui::Div()
                                      .font_family("DejaVu Sans Mono")
                                      .text_size(ui::px(10))
                                      .p(ui::px(kInset))
                                      .child(ui::Div().w(ui::px(width)).child(element::render_field(field_, w, app))));
        });
        // The layout appears with the first frame, so the draw must come before the line height is
        // read from it.
        draw();
        const auto& layout = *get().layout();
        line_height_ = layout.line_height;
    }
    // Tasks started by the first frame may ask for another one, so the window is drawn once more
    // when it says it needs it. Checks would otherwise read a frame that is already out of date.
    void draw() {
        window_->draw();
        t_.run_until_parked();
        if (window_->needs_draw()) window_->draw();
    }
    // Returns whether the window reports the event as handled, which is how a test tells a key the
    // field takes from one it leaves to others.
    bool send(const ui::PlatformInput& in) {
        bool handled = window_->dispatch_input(in);
        t_.run_until_parked();
        draw();
        return handled;
    }
    bool key(std::string_view k) { return send(ui::KeyDownEvent{ui::Keystroke::parse_builtin(k)}); }
    // Moves the pointer to the place with no button held, then presses and leaves the button down,
    // so that a drag can follow. Call release to end it.
    void press(Point p, uint32_t clicks = 1, ui::MouseButton b = ui::MouseButton::Left) {
        send(ui::MouseMoveEvent{p, std::nullopt, {}});
        send(ui::MouseDownEvent{b, p, {}, clicks});
    }
    void release(Point p, ui::MouseButton b = ui::MouseButton::Left) { send(ui::MouseUpEvent{b, p, {}, 1}); }
    void click(Point p, uint32_t clicks = 1) {
        press(p, clicks);
        release(p);
    }
    // A point inside the field: `chars` advances from its left edge, on row `row`.
    Point at(float chars, float row = 0) const {
        // Fractions pick a side of a character: at(2.2f) is a fifth of the way into the third one,
        // so the nearest caret position is 2. Half a row is added to aim at the middle of the row.
        // Scrolling is not taken into account, so columns count from what is visible at the left
        // edge.
        return {kInset + chars * advance_, kInset + (row + 0.5f) * line_height_};
    }
    // Changes the field through its entity, then runs what the change queued and redraws. Calling
    // the field directly would leave the layout behind its text.
    template <class F>
    void with(F f) {
        field_.update(t_.app(), [&](TextInput& t, ui::Context<TextInput>& cx) { f(t, cx); });
        t_.run_until_parked();
        draw();
    }
    // Inserts as the input method commits text, with no explicit range, 50 ms after the previous
    // call on the test clock. That gap is well under the 900 ms pause that starts a new undo step.
    void type(std::string_view s) {
        t_.advance_clock(std::chrono::milliseconds(50));
        with([&](TextInput& t, auto& cx) { t.ime_replace_text(std::nullopt, s, cx); });
    }
    const TextInput& get() { return field_.read(t_.app()); }
    ui::Bounds field_bounds() { return get().layout()->bounds; }

    static constexpr float kInset = 10;
    ui::headless::TestApp t_;
    std::shared_ptr<ui::TextSystem> text_system_;
    std::shared_ptr<ui::Window> window_;
    ui::Entity<TextInput> field_;
    float line_height_ = 0;
    float advance_ = 0;
};

TEST_F(FieldWindow, ClickFocusesAndPlacesTheCaretThenKeysEdit) {
    open(200);
    with([](TextInput& t, auto& cx) { t.set_text("hello world", cx); });
    click(at(2.2f));
    EXPECT_TRUE(get().is_focused());
    EXPECT_EQ(get().selection(), (ByteRange{2, 2}));
    key("right");
    key("shift-end");
    EXPECT_EQ(get().selection(), (ByteRange{3, 11}));
    key("backspace");
    // Deleting the selected bytes 3 to 11 takes " world" together with the "lo" before it, and one
    // undo brings the whole selection back.
    EXPECT_EQ(get().text(), "hel");
    key("ctrl-z");
    EXPECT_EQ(get().text(), "hello world");
    key("ctrl-a");
    EXPECT_EQ(get().selection(), (ByteRange{0, 11}));
    // Escape and Tab are not the field's.
    EXPECT_FALSE(key("escape"));
}

TEST_F(FieldWindow, DoubleAndTripleClicksSelectWordAndLine) {
    open(300, [](TextInput f) { return std::move(f).multi_line(1, 4); });
    with([](TextInput& t, auto& cx) { t.set_text("foo   bar\nnext", cx); });
    click(at(4), 2);
    // Column 4 falls in the three spaces, and a run of spaces is selected like a word: bytes 3 to
    // 6.
    EXPECT_EQ(get().selection(), (ByteRange{3, 6}));
    click(at(1), 3);
    // The first line is 9 bytes long, and the line feed at byte 9 stays out of the selection.
    EXPECT_EQ(get().selection(), (ByteRange{0, 9}));
    click(at(1, 1));
    // The second line begins at byte 10, after the line feed, so column 1 on it is byte 11.
    EXPECT_EQ(get().selection(), (ByteRange{11, 11}));
}

TEST_F(FieldWindow, DragBeyondTheFieldKeepsSelecting) {
    open(100);
    with([](TextInput& t, auto& cx) { t.set_text("abcdef", cx); });
    press(at(1));
    EXPECT_TRUE(get().is_selecting());
    send(ui::MouseMoveEvent{at(4), ui::MouseButton::Left, {}});
    EXPECT_EQ(get().selection(), (ByteRange{1, 4}));
    send(ui::MouseMoveEvent{{5, 250}, ui::MouseButton::Left, {}});  // below and left of the field
    // Being below the text outweighs being left of it: the head goes to the end, 6, and not back
    // to 0. The anchor stays at 1, where the press landed.
    EXPECT_EQ(get().selection(), (ByteRange{1, 6}));
    release({5, 250});
    EXPECT_FALSE(get().is_selecting());
    EXPECT_EQ(get().selection(), (ByteRange{1, 6}));
}

TEST_F(FieldWindow, RightClickKeepsASelectionItLandsIn) {
    open(200);
    with([](TextInput& t, auto& cx) { t.set_text("abcdef", cx); });
    with([](TextInput& t, auto& cx) { t.select(1, 4, cx); });
    press(at(2.2f), 1, ui::MouseButton::Right);
    // Byte 2 lies within the selection 1 to 4, so it survives. The next press, at column 5.2, is
    // outside it and places the caret at 5.
    EXPECT_EQ(get().selection(), (ByteRange{1, 4}));
    press(at(5.2f), 1, ui::MouseButton::Right);
    EXPECT_EQ(get().selection(), (ByteRange{5, 5}));
}

TEST_F(FieldWindow, SingleLineScrollsToKeepTheCaretInView) {
    open(10 * advance_);
    click(at(0));
    for (char c : std::string("abcdefghijklmnopqrst")) type(std::string(1, c));
    const ui::Bounds b = field_bounds();
    auto caret = geometry::bounds_for(get(), get().text().size());
    ASSERT_TRUE(caret);
    const float cw = element::caret_width(window_->rem_size(), window_->scale_factor());
    EXPECT_GT(get().scroll().x, 0);
    // Twenty characters in a field ten wide: the scroll is just enough for the caret's right edge
    // to meet the field's right edge. The caret's own width counts, or it would be clipped after
    // the last character.
    EXPECT_NEAR(caret->origin.x + cw, b.origin.x + b.size.width, 0.01);
    key("home");
    EXPECT_EQ(get().scroll().x, 0);
    key("end");
    EXPECT_GT(get().scroll().x, 0);
    window_->focus_order().blur();
    t_.run_until_parked();
    draw();
    EXPECT_EQ(get().scroll().x, 0);
}

TEST_F(FieldWindow, TextThatFitsNeverScrolls) {
    open(200);
    click(at(0));
    type("abc");
    EXPECT_EQ(get().scroll().x, 0);
}

TEST_F(FieldWindow, EmptyFieldShowsThePlaceholderAndClicksGoToZero) {
    open(200, [](TextInput f) { return std::move(f).placeholder("Search"); });
    EXPECT_TRUE(get().layout()->placeholder);
    click(at(4));
    EXPECT_EQ(get().selection(), (ByteRange{0, 0}));
    // The placeholder has glyphs under this point, but its columns are not offsets into the text,
    // which is empty, so the answer is 0.
    EXPECT_EQ(geometry::offset_for_point(get(), at(4)), 0u);
    auto caret = geometry::bounds_for(get(), 0);
    ASSERT_TRUE(caret);
    EXPECT_EQ(caret->origin.x, field_bounds().origin.x);
}

TEST_F(FieldWindow, MultiLineGrowsFromMinToMaxRows) {
    open(5 * advance_ + 1, [](TextInput f) { return std::move(f).multi_line(3, 6); });
    // An empty text still takes the minimum of three rows. Four lines then give four rows, and
    // eight stop at the maximum of six.
    EXPECT_NEAR(field_bounds().size.height, 3 * line_height_, 0.01);
    with([](TextInput& t, auto& cx) { t.set_text("a\nb\nc\nd", cx); });
    EXPECT_NEAR(field_bounds().size.height, 4 * line_height_, 0.01);
    with([](TextInput& t, auto& cx) { t.set_text("a\nb\nc\nd\ne\nf\ng\nh", cx); });
    EXPECT_NEAR(field_bounds().size.height, 6 * line_height_, 0.01);
    click(at(0));
    key("ctrl-a");
    key("right");  // caret at the end, on the eighth row
    // Eight rows with six visible leave two above the view once the last one is shown.
    EXPECT_NEAR(get().scroll().y, 2 * line_height_, 0.01);
}

TEST_F(FieldWindow, VerticalMotionUsesTheHeadsCurrentPosition) {
    open(300, [](TextInput f) { return std::move(f).multi_line(1, 5); });
    with([](TextInput& t, auto& cx) { t.set_text("a long line\nab\nlonger one", cx); });
    click(at(0));
    key("end");
    key("down");
    EXPECT_EQ(get().selection(), (ByteRange{14, 14}));  // the end of the short line
    key("down");
    // The second line starts at byte 12 and the third at 15. The caret stood at column 2 after
    // being held at the end of "ab", so it lands on 15 + 2 = 17. A remembered column of 11 would
    // have put it at the end of the text instead.
    EXPECT_EQ(get().selection(), (ByteRange{17, 17}));  // from the x of "ab"'s end
    key("down");
    // With no row below, down goes to the end of the text, as up on the first row goes to its
    // start further on.
    EXPECT_EQ(get().selection().start, get().text().size());
    key("ctrl-a");
    key("left");
    key("up");
    EXPECT_EQ(get().selection(), (ByteRange{0, 0}));
}

TEST_F(FieldWindow, SelectionAcrossLinesPaintsToTheRightEdge) {
    const float width = 300;
    open(width, [](TextInput f) { return std::move(f).multi_line(1, 5); });
    with([](TextInput& t, auto& cx) { t.set_text("abcd\nefgh", cx); });
    const auto& layout = *get().layout();
    // Bytes 2 to 7 cover "cd", the line feed and "ef". The first rectangle runs on to the given
    // width because the line feed is selected, and the second ends after two characters. The
    // rectangles are measured from the field's corner, not the window's.
    auto rects = element::selection_rects(*layout.lines, 2, 7, layout.line_height, width);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[0].origin.x, 2 * advance_, 0.01);
    EXPECT_NEAR(rects[0].origin.x + rects[0].size.width, width, 0.01);
    EXPECT_EQ(rects[1].origin.x, 0);
    EXPECT_NEAR(rects[1].size.width, 2 * advance_, 0.01);
    EXPECT_NEAR(rects[1].origin.y, layout.line_height, 0.01);
}

// "ab" then a tab that reaches column 8: the caret, the selection and clicks
// take the tab as wide as it is drawn.
TEST_F(FieldWindow, ATabIsAsWideAsItsStop) {
    open(300);
    with([](TextInput& t, auto& cx) { t.set_text("ab\tcd", cx); });
    const float left = field_bounds().origin.x;
    auto caret = geometry::bounds_for(get(), 3);
    ASSERT_TRUE(caret);
    EXPECT_NEAR(caret->origin.x - left, 8 * advance_, 0.01);
    const auto& layout = *get().layout();
    auto rects = element::selection_rects(*layout.lines, 2, 3, layout.line_height, 300);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].origin.x, 2 * advance_, 0.01);
    // The tab starts at column 2 and ends at its stop, column 8, so its one byte is six advances
    // wide.
    EXPECT_NEAR(rects[0].size.width, 6 * advance_, 0.01);

    // The tab spans columns 2 to 8, its middle at 5.
    click(at(5.3f));
    EXPECT_EQ(get().selection(), (ByteRange{3, 3}));
    click(at(4.7f));
    EXPECT_EQ(get().selection(), (ByteRange{2, 2}));
    key("right");
    caret = geometry::bounds_for(get(), get().selection().start);
    ASSERT_TRUE(caret);
    EXPECT_NEAR(caret->origin.x - left, 8 * advance_, 0.01);
}

// A multi-line field wraps at a tab as at a space: the tab hangs at the end of
// the first row and the text after it begins the second.
TEST_F(FieldWindow, MultiLineWrapsAtATab) {
    open(6 * advance_ + 1, [](TextInput f) { return std::move(f).multi_line(1, 4); });
    with([](TextInput& t, auto& cx) { t.set_text("ab\tcd", cx); });
    EXPECT_NEAR(field_bounds().size.height, 2 * line_height_, 0.01);
    auto caret = geometry::bounds_for(get(), 3);
    ASSERT_TRUE(caret);
    // Offset 3 is both the end of the first row and the start of the second, and the caret takes
    // the second. The click after it, at column 1 of that row, therefore gives 3 + 1 = 4.
    EXPECT_NEAR(caret->origin.x, field_bounds().origin.x, 0.01);
    EXPECT_NEAR(caret->origin.y, field_bounds().origin.y + line_height_, 0.01);
    EXPECT_EQ(geometry::offset_for_point(get(), at(1.2f, 1)), 4u);
}

TEST_F(FieldWindow, MaskedFieldMapsBulletsToGraphemes) {
    open(200, [](TextInput f) { return std::move(f).masked(true); });
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
    with([&](TextInput& t, auto& cx) { t.set_text("e\xCC\x81" + family, cx); });
    // The text is 14 bytes but two graphemes, of 3 and 11 bytes. Each shows as one bullet of 3
    // bytes, so its end maps to 6 in the shown text. Offsets must be converted both ways between
    // the two strings.
    EXPECT_EQ(geometry::to_shown(get().text(), true, get().text().size()), 6u);
    const auto& lines = *get().layout()->lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].line.len(), 6u);  // two bullets
    const float bullet = lines[0].line.width() / 2;
    click({kInset + bullet * 1.1f, kInset + line_height_ / 2});
    EXPECT_EQ(get().selection(), (ByteRange{3, 3}));  // after "é"
}

TEST_F(FieldWindow, CaretDrawnOnlyWhileFocusedWithoutASelection) {
    open(200);
    with([](TextInput& t, auto& cx) { t.set_text("abc", cx); });
    auto quads = [&] { return count<ui::Quad>(window_->scene()); };
    // The baseline is taken before the focus, so quads painted for other reasons do not upset the
    // counts below.
    const size_t unfocused = quads();
    click(at(1));
    EXPECT_EQ(quads(), unfocused + 1);  // the caret
    t_.advance_clock(kBlinkInterval);
    draw();
    EXPECT_EQ(quads(), unfocused);  // blinked off
    key("shift-right");
    EXPECT_EQ(quads(), unfocused + 1);  // the selection, no caret
}

TEST_F(FieldWindow, CompositionIsUnderlinedAndCommittedOnce) {
    open(200);
    click(at(0));
    std::vector<InputEvent> events;
    auto sub = t_.app().subscribe<InputEvent>(field_, [&](auto, InputEvent e, ui::App&) { events.push_back(e); });
    with([](TextInput& t, auto& cx) { t.ime_replace_and_mark(std::nullopt, "n", std::nullopt, cx); });
    EXPECT_EQ(get().text(), "n");
    EXPECT_EQ(count<ui::Underline>(window_->scene()), 1u);
    with([](TextInput& t, auto& cx) { t.ime_replace_and_mark(std::nullopt, "\xE3\x81\xAB", std::nullopt, cx); });
    with([](TextInput& t, auto& cx) { t.ime_replace_text(std::nullopt, "\xE3\x81\xAB", cx); });
    EXPECT_EQ(count<ui::Underline>(window_->scene()), 0u);
    // Two marking steps and the commit together give one Changed, so a listener is not told of
    // each intermediate text.
    EXPECT_EQ(std::count(events.begin(), events.end(), InputEvent::Changed), 1);
    EXPECT_EQ(get().text(), "\xE3\x81\xAB");
}

TEST_F(FieldWindow, PlatformInputHandlerComposesAndCommits) {
    open(200);
    click(at(0));
    FieldInputHandler handler(field_.downgrade(), t_.app());
    handler.replace_and_mark_text_in_range(std::nullopt, "\xE3\x81\xAB\xE3\x81\xBB", ui::ByteRange{3, 6});
    // The marked range covers all six bytes inserted, while the selection passed in counts from
    // the start of the inserted text.
    EXPECT_EQ(get().state().marked, (ByteRange{0, 6}));
    EXPECT_EQ(get().selection(), (ByteRange{3, 6}));
    handler.replace_text_in_range(std::nullopt, "\xE3\x81\xAB\xE3\x81\xBB");
    handler.unmark_text();  // after the commit: nothing left to clear
    EXPECT_FALSE(get().state().marked);
    // The composition and its commit leave one undo entry, so one undo takes back the whole of it.
    EXPECT_EQ(get().state().history.undo.size(), 1u);
    handler.replace_text_in_range(ui::ByteRange{0, 3}, "x");
    EXPECT_EQ(get().text(), "x\xE3\x81\xBB");
    // The handler is called directly, without the helpers that redraw, so a frame is needed before
    // the caret's place is read from the layout.
    draw();
    auto caret = handler.caret_bounds();
    ASSERT_TRUE(caret);
    EXPECT_NEAR(caret->origin.x, field_bounds().origin.x + advance_, 0.01);
    // The platform's questions in UTF-16 units.
    auto range = bounds_for_range(get(), {0, 1});
    ASSERT_TRUE(range);
    EXPECT_NEAR(range->size.width, advance_, 0.01);
    EXPECT_NEAR(range->size.height, line_height_, 0.01);
    EXPECT_EQ(character_index_for_point(get(), at(1.1f)), 1u);
}

TEST_F(FieldWindow, CancelledCompositionLeavesTheTextAsItWas) {
    open(200);
    click(at(0));
    type("ab");
    FieldInputHandler handler(field_.downgrade(), t_.app());
    handler.replace_and_mark_text_in_range(std::nullopt, "n", std::nullopt);
    EXPECT_EQ(get().text(), "abn");
    // Clearing a mark that was not committed puts back the text and caret from before the
    // composition. The history keeps its single entry, the one from typing "ab".
    handler.unmark_text();
    EXPECT_EQ(get().text(), "ab");
    EXPECT_EQ(get().selection(), (ByteRange{2, 2}));
    EXPECT_EQ(get().state().history.undo.size(), 1u);
}

TEST_F(FieldWindow, CharacterIndexNeedsAFrameAndIsZeroOverThePlaceholder) {
    auto fresh = t_.app().new_entity<TextInput>([](ui::Context<TextInput>& cx) { return TextInput::create(cx); });
    // A field that was never drawn has no layout to look a point up in, so it gives no index at
    // all, unlike the 0 given over a placeholder.
    EXPECT_FALSE(character_index_for_point(fresh.read(t_.app()), {1, 1}));
    open(200, [](TextInput f) { return std::move(f).placeholder("Find"); });
    EXPECT_EQ(character_index_for_point(get(), at(3)), 0u);
}

// A field holding a long text: what each frame lays out, what the field
// shows, and where keys and clicks land.
class LongField : public FieldWindow {
protected:
    // Wide enough for the twelve characters of "Xline 010000" to stay on one row, which the
    // multi-line test below relies on.
    static constexpr float kWidth = 100;

    // The characters drawn inside the field on the row whose top is `top`
    // (from the field's top), read back from their glyphs.
    std::string row(float top) {
        const ui::Bounds b = field_bounds();
        const ui::Bounds band{{b.origin.x, b.origin.y + top}, {b.size.width, line_height_}};
        std::string out;
        for (const auto& g : testing::glyphs_in(*window_, band)) {
            // A glyph counts by its origin: half a pixel of slack on the left allows for rounding,
            // one that starts further left is dropped, and one that starts inside but runs past
            // the right edge is kept.
            if (g.origin.x < b.left() - 0.5f || g.origin.x >= b.right()) continue;
            common::utf8::append(out, g.ch ? g.ch : U'?');
        }
        return out;
    }
    // The row of the caret.
    std::string caret_row() {
        // The head is the end of the selection that moves. Its position is in window coordinates,
        // so the field's top is taken off before asking for the row.
        auto caret = geometry::bounds_for(get(), get().head());
        if (!caret) return "(no caret)";
        return row(caret->origin.y - field_bounds().origin.y);
    }
    // The bytes the last frame laid out.
    size_t laid_out() {
        size_t n = 0;
        for (const LaidLine& l : *get().layout()->lines) n += l.line.len();
        return n;
    }
    // The caret stands inside the field.
    void expect_caret_shown() {
        // A failed ASSERT leaves this helper but not the test that called it. Vertically the
        // caret's whole height must fit, horizontally its left edge is compared.
        auto caret = geometry::bounds_for(get(), get().head());
        ASSERT_TRUE(caret);
        const ui::Bounds b = field_bounds();
        EXPECT_GE(caret->origin.x, b.left() - 0.01f);
        EXPECT_LE(caret->origin.x, b.right() + 0.01f);
        EXPECT_GE(caret->origin.y, b.top() - 0.01f);
        EXPECT_LE(caret->origin.y + caret->size.height, b.bottom() + 0.01f);
    }
};

TEST_F(LongField, AOneLineFieldLaysOutAndShowsTheTextAroundTheCaret) {
    // The explicit limit replaces the default one of a one-line field, which could otherwise cut
    // the 200000 characters.
    open(kWidth, [](TextInput f) { return std::move(f).max_chars(1 << 20); });
    std::string text;
    while (text.size() < 200000) text += "0123456789";
    with([&](TextInput& t, auto& cx) { t.set_text(text, cx); });
    click(at(1));
    key("home");
    EXPECT_EQ(get().scroll().x, 0);
    EXPECT_EQ(row(0).substr(0, 10), "0123456789");
    EXPECT_LE(laid_out(), 2 * window::kBytes);

    // A key in the middle changes the text there alone and shows there.
    with([](TextInput& t, auto& cx) { t.select(100000, 100000, cx); });
    type("X");
    std::string want = text;
    want.insert(100000, "X");
    EXPECT_TRUE(get().text() == want);
    EXPECT_EQ(get().selection(), (ByteRange{100001, 100001}));
    expect_caret_shown();
    // The caret came from the left: it shows at the right edge, after what led to it.
    const std::string shown = row(0);
    EXPECT_NE(shown.find("6789X"), std::string::npos) << shown;
    // What is shown must be one unbroken piece of the text from within 40 bytes before the X to 40
    // after it, so showing the right digits from another place, without the X, does not pass.
    EXPECT_NE(want.substr(100000 - 40, 81).find(shown), std::string::npos) << shown;
    EXPECT_LE(laid_out(), 2 * window::kBytes);
    // A click lands on the character under it.
    const ui::Point x_at = geometry::bounds_for(get(), 100000)->origin + ui::Point{advance_ * 0.4f, line_height_ / 2};
    // The point is 0.4 of an advance into the X, nearer its left side, so the caret goes before
    // it, at 100000.
    click(x_at);
    EXPECT_EQ(get().selection(), (ByteRange{100000, 100000}));

    key("end");
    expect_caret_shown();
    EXPECT_EQ(row(0).substr(row(0).size() - 10), "0123456789");
    type("Y");
    EXPECT_EQ(get().text().back(), 'Y');
    EXPECT_EQ(row(0).back(), 'Y');
    expect_caret_shown();
    // Without the focus it shows its start.
    window_->focus_order().blur();
    t_.run_until_parked();
    draw();
    EXPECT_EQ(row(0).substr(0, 10), "0123456789");
}

// A highlighter is given the text a frame lays out, however long the whole,
// and its ranges land on the characters it names there.
TEST_F(LongField, AHighlighterSeesOnlyTheLaidOutText) {
    // The count is shared because the field keeps the highlighter and lives in the fixture, longer
    // than this test's locals.
    auto longest = std::make_shared<size_t>(0);
    open(kWidth, [longest](TextInput f) {
        return std::move(f).max_chars(1 << 20).highlight([longest](std::string_view text, const ui::App&) {
            *longest = std::max(*longest, text.size());
            std::vector<ui::HighlightRange> out;
            // The offsets found here count from the start of the piece handed in, not of the whole
            // text, and the ranges are returned in those same terms.
            for (size_t at = text.find('X'); at != std::string_view::npos; at = text.find('X', at + 1)) {
                out.push_back({at, at + 1, {.underline = ui::UnderlineStyle{.thickness = 1}}});
            }
            return out;
        });
    });
    std::string text;
    while (text.size() < 200000) text += "0123456789";
    text[100000] = 'X';
    with([&](TextInput& t, auto& cx) { t.set_text(text, cx); });
    click(at(1));
    with([](TextInput& t, auto& cx) { t.select(100000, 100000, cx); });
    expect_caret_shown();
    EXPECT_NE(row(0).find('X'), std::string::npos) << row(0);
    EXPECT_EQ(count<ui::Underline>(window_->scene()), 1u) << "the X near the caret";
    // Shows that the highlighter was called at all, since the upper bound below would also hold
    // for a count left at zero.
    EXPECT_GT(*longest, 0u);
    EXPECT_LE(*longest, 2 * window::kBytes);
}

TEST_F(LongField, AMultiLineFieldLaysOutAndShowsTheRowsAroundTheCaret) {
    open(kWidth, [](TextInput f) { return std::move(f).multi_line(3, 6); });
    std::string text;
    for (int i = 0; i < 20000; ++i) text += fmt::format("line {:06}\n", i);
    with([&](TextInput& t, auto& cx) { t.set_text(text, cx); });
    click(at(1));
    const size_t line = 12 * 10000;
    with([&](TextInput& t, auto& cx) { t.select(line, line, cx); });
    type("X");
    std::string want = text;
    want.insert(line, "X");
    EXPECT_TRUE(get().text() == want);
    expect_caret_shown();
    EXPECT_EQ(caret_row(), "Xline 010000");
    EXPECT_LE(laid_out(), 2 * window::kBytes);

    key("down");
    // With the X that line takes 13 bytes, so the next begins at line + 13, and the caret keeps
    // its column, 1. Going up, the line before is still 12 bytes long, which gives line - 12 + 1.
    EXPECT_EQ(get().selection(), (ByteRange{line + 13 + 1, line + 13 + 1}));
    EXPECT_EQ(caret_row(), "line 010001");
    key("up");
    key("up");
    EXPECT_EQ(get().selection(), (ByteRange{line - 12 + 1, line - 12 + 1}));
    EXPECT_EQ(caret_row(), "line 009999");
    expect_caret_shown();

    key("ctrl-a");
    key("right");
    expect_caret_shown();
    // The text ends with a line feed, so its end is on an empty row of its own and one step up
    // reaches the last numbered line.
    key("up");
    EXPECT_EQ(caret_row(), "line 019999");
    // Rows walked key by key stay in view across the window's moves.
    for (int i = 0; i < 400; ++i) key("up");
    // 19999 less 400 rows is 19599: no row is skipped or repeated when the laid-out part moves
    // along with the caret.
    EXPECT_EQ(caret_row(), "line 019599");
    expect_caret_shown();
    EXPECT_LE(laid_out(), 2 * window::kBytes);
}

TEST_F(LongField, AMultiLineFieldWrapsOneLongLineAroundTheCaret) {
    open(kWidth, [](TextInput f) { return std::move(f).multi_line(3, 6); });
    std::string text;
    while (text.size() < 300000) text += "abcd efgh ";
    with([&](TextInput& t, auto& cx) { t.set_text(text, cx); });
    click(at(1));
    with([](TextInput& t, auto& cx) { t.select(150000, 150000, cx); });
    type("X");
    // 150000 is a multiple of the ten-byte pattern, so the X goes in right before an "abcd".
    EXPECT_EQ(get().text().substr(149995, 11), "efgh Xabcd ");
    expect_caret_shown();
    EXPECT_NE(caret_row().find("Xabcd"), std::string::npos) << caret_row();
    EXPECT_LE(laid_out(), 2 * window::kBytes);
    const size_t here = get().head();
    key("down");
    const size_t below = get().head();
    EXPECT_GT(below, here);
    // There is no line feed in the text, so down moves by one wrapped row, fewer than 20 bytes on,
    // rather than to the end. Up then returns to the very same offset.
    EXPECT_LT(below, here + 20);
    key("up");
    EXPECT_EQ(get().head(), here);
}

TEST(CaretWidth, RoundsToWholeDevicePixels) {
    EXPECT_EQ(element::caret_width(16, 1), 2.0f);
    // At a scale of 2, a width of 1.5 is three device pixels: it is the device width that is
    // whole, not the logical one.
    EXPECT_EQ(element::caret_width(16, 2), 1.5f);
    EXPECT_EQ(element::caret_width(4, 1), 1.0f);  // never thinner than one device pixel
}

}  // namespace
}  // namespace nuvo_component::forms::text

/*
 * Lays out, places and paints a text field, and wires its keys and mouse to the TextInput entity.
 * A frame picks the stretch of text to show, turns it into styled runs, shapes those into lines,
 * then works out scroll, caret and selection before painting. Prepaint must run before paint,
 * which draws the lines and rectangles it left behind. Prepaint also stores the layout and the
 * scroll in the field, and the next frame starts from them to choose its window and to keep the
 * caret steady on screen. Event handlers hold the field weakly, so they do not keep it alive.
 */
#include "components/forms/text/element.h"

#include <algorithm>
#include <cmath>

#include "components/forms/text/actions.h"
#include "components/forms/text/geometry.h"
#include "components/forms/text/input_handler.h"
#include "components/forms/text/motion.h"
#include "components/forms/text/window.h"
#include "components/theme/theme.h"
#include "ui/app/listener.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"
#include "ui/gpu/text_paint.h"
#include "ui/text/text_system.h"

namespace nuvo_component::forms::text::element {
namespace {

constexpr std::string_view kElementTarget = "nuvo_component::forms::text::element";
constexpr std::string_view kBullet = "\xE2\x80\xA2";

// Builds a run of `len` bytes: a property that `over` sets replaces the base's, the rest stay, and
// a null `over` gives the plain base.
ui::TextRun run_of(const ui::TextStyle& base, size_t len, const ui::HighlightStyle* over) {
    ui::TextStyle s = base;
    if (over) {
        if (over->color) s.color = *over->color;
        if (over->background_color) s.background = over->background_color;
        if (over->font_weight) s.font_weight = *over->font_weight;
        if (over->font_style) s.font_style = *over->font_style;
        if (over->underline) s.underline = over->underline;
        if (over->strikethrough) s.strikethrough = over->strikethrough;
    }
    return s.to_run(len);
}

// The platform's clipboard, where the App runs on a windowing platform.
class PlatformClipboard final : public Clipboard {
public:
    // Keeps a reference, so the platform must outlive this object; `on` makes one on the stack for
    // a single action.
    explicit PlatformClipboard(ui::WindowPlatform& p) : platform_(p) {}
    ui::ClipboardReading read(std::function<void(ui::ClipboardRead)> done) override {
        return platform_.read_clipboard(std::move(done));
    }
    void write_text(std::string text) override { platform_.write_to_clipboard(text); }
    // The platform outlives every field.
    std::function<void(std::string)> writer() override {
        // Captures the platform, not `this`: the object is gone once the action that made it is
        // handled, while the function may run later.
        return [platform = &platform_](std::string text) { platform->write_to_clipboard(text); };
    }

private:
    ui::WindowPlatform& platform_;
};

}  // namespace

// The bytes of the field's text that this frame lays out; for a masked field they count in the
// bullets shown, not in the text.
ByteRange shown_window(const TextInput& field, bool focused) {
    const std::string& text = field.text();
    // A masked field shows bullets, whose offsets are counted whole anyway.
    if (field.is_masked()) return {0, text.empty() ? 0 : geometry::to_shown(text, true, text.size())};
    std::optional<ByteRange> previous;
    if (field.layout()) previous = field.layout()->window;
    const bool multi = field.is_multi_line();
    // A one-line field without focus asks for the window at offset 0 wherever its caret is,
    // because `place` then shows it unscrolled. The previous window goes in too, so the choice can
    // depend on what was laid out before.
    return window::choose(text, multi || focused ? field.head() : 0, previous, multi);
}

// Gives the text to shape and the runs that style it. The run lengths add up to the text's size
// exactly; an empty text without a placeholder gives no runs, which `shape` treats as a case of
// its own.
ShownText shown_runs(const TextInput& field, ByteRange window, const ui::TextStyle& base, ui::Hsla placeholder_colour,
                     const ui::App& app) {
    ShownText out;
    const std::string& text = field.text();
    if (text.empty()) {
        out.text = field.placeholder_text();
        out.placeholder = true;
        ui::TextStyle s = base;
        s.color = placeholder_colour;
        if (!out.text.empty()) out.runs.push_back(s.to_run(out.text.size()));
        return out;
    }
    if (field.is_masked()) {
        // One bullet per grapheme, three bytes each: four graphemes give 12 bytes and the window
        // {0, 12}. An accented letter made of two code points is still one bullet.
        size_t n = edit::graphemes_before(text, text.size());
        out.text.reserve(n * kBullet.size());
        for (size_t i = 0; i < n; ++i) out.text += kBullet;
        window = {0, out.text.size()};
    } else {
        // The end is clamped first and the start to it, so the range stays ordered and substr
        // cannot throw: with 10 bytes of text, {12, 20} becomes {10, 10}.
        window.end = std::min(window.end, text.size());
        window.start = std::min(window.start, window.end);
        out.text = text.substr(window.start, window.size());
    }

    // The highlighter sees the window alone, as much as a frame lays out, so a
    // long text costs it no more than a short one; its ranges count from the
    // window's start.
    std::vector<ui::HighlightRange> highlights;
    // A masked text is not highlighted: the highlighter would be handed bullets.
    if (field.highlighter() && !field.is_masked()) highlights = field.highlighter()(out.text, app);
    if (const auto& m = field.state().marked) {
        ui::UnderlineStyle line{.thickness = 1, .color = base.color.to_rgba()};
        // Maps a text offset into the window. With the window {100, 200}, a marked range 90 to 120
        // becomes 0 to 20, and one wholly before the window becomes 0 to 0, which covers no
        // stretch below.
        auto in_window = [&](size_t at) {
            return std::clamp(geometry::to_shown(text, field.is_masked(), at), window.start, window.end) - window.start;
        };
        // Added last, so the composition's underline is merged over whatever the highlighter gave.
        highlights.push_back({in_window(m->start), in_window(m->end), {.underline = line}});
    }
    const size_t len = out.text.size();
    if (highlights.empty()) {
        if (len > 0) out.runs.push_back(base.to_run(len));
        return out;
    }

    // Every highlight edge becomes a cut, so no style changes within a stretch. For 10 bytes with
    // highlights 2 to 6 and 4 to 8 the cuts are 0, 2, 4, 6, 8, 10: five runs, the middle one
    // styled by both. Sorting must come before unique, which drops only neighbouring duplicates,
    // and without duplicates no run is empty.
    std::vector<size_t> cuts{0, len};
    for (const auto& h : highlights) {
        cuts.push_back(std::min(h.start, len));
        cuts.push_back(std::min(h.end, len));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const size_t a = cuts[i], b = cuts[i + 1];
        // The highlights over the stretch, each merged over the ones collected before it.
        std::optional<ui::HighlightStyle> style;
        for (const auto& h : highlights) {
            // With the edges as cuts, a highlight covers the stretch from a to b whole or not at
            // all, so anything less is skipped.
            if (h.start > a || h.end < b) continue;
            if (style) {
                style->merge(h.style);
            } else {
                style = h.style;
            }
        }
        out.runs.push_back(run_of(base, b - a, style ? &*style : nullptr));
    }
    return out;
}

// A whole number of device pixels, at least one, given back in logical units. With a rem of 16,
// scale 1 rounds 1.5 up to 2 device pixels, a width of 2; scale 2 gives 3 device pixels, a width
// of 1.5.
float caret_width(float rem_size, float scale) {
    const float device = std::max(1.0f, std::round(rem_size * 0.09375f * scale));
    return device / scale;
}

// Shapes the shown text into lines, each with the offset in the field's text where it starts;
// `from` is where the window starts. Without a wrap width lines are not wrapped. No text system or
// a failed shaping gives no lines, which callers must expect.
std::vector<LaidLine> shape(ui::TextSystem* text_system, const ShownText& shown, float font_size,
                            std::optional<float> wrap_width, size_t from) {
    std::vector<LaidLine> out;
    if (text_system == nullptr || shown.runs.empty()) {
        if (text_system != nullptr && shown.text.empty()) {
            // An empty text still has one (empty) line for the caret to stand on.
            ui::TextRun run;
            auto lines = text_system->shape_text("", font_size, std::span<const ui::TextRun>(&run, 1), wrap_width);
            if (lines && !lines->empty()) out.push_back({from, std::move(lines->front())});
        }
        return out;
    }
    auto lines = text_system->shape_text(shown.text, font_size, shown.runs, wrap_width);
    if (!lines) {
        ui::log::error(kElementTarget, "text input: shaping failed: {}", lines.error().message());
        return out;
    }
    size_t start = 0;
    out.reserve(lines->size());
    for (auto& l : *lines) {
        out.push_back({from + start, std::move(l)});
        // Pairs the shaped lines with the newlines in order: "ab\ncd" with `from` 100 gives lines
        // at 100 and 103, the newline itself belonging to neither.
        size_t nl = shown.text.find('\n', start);
        start = nl == std::string::npos ? shown.text.size() : nl + 1;
    }
    return out;
}

// Works out what paint draws from a fresh layout, and moves the field's scroll just enough to keep
// the caret in view. `carried`, when given, is the place on screen the caret should keep because
// the window's start moved.
Prepaint place(TextInput& field, const Layout& layout, bool focused, float rem_size, float scale, ui::Hsla caret_colour,
               ui::Hsla selection_colour, std::optional<ui::Point> carried) {
    Prepaint out;
    out.lines = layout.lines;
    out.caret_colour = caret_colour;
    out.selection_colour = selection_colour;
    const auto& lines = *layout.lines;
    const float cw = caret_width(rem_size, scale);
    const std::string& text = field.text();
    const size_t head = geometry::to_shown(text, field.is_masked(), field.head());
    // Without a position for the caret the scroll is not adjusted to it, and no caret is drawn.
    const std::optional<ui::Point> caret = geometry::caret_position(layout, head);
    const ui::Size size = layout.bounds.size;

    ui::Point scroll = field.scroll();
    // The old scroll counted from the old window's start: the caret keeps its place instead.
    if (caret && carried) scroll = *caret - *carried;
    if (!field.is_multi_line() && !focused) {
        // Shown from its start, which its window holds.
        scroll = {0, 0};
    } else if (caret) {
        if (!field.is_multi_line()) {
            // Scrolls only when the caret would leave the view: at width 100, caret width 2 and
            // scroll 0, a caret at x 150 moves the scroll to 52, so that its right edge touches
            // the field's.
            float x = scroll.x;
            if (caret->x < x) {
                x = caret->x;
            } else if (caret->x + cw > x + size.width) {
                x = caret->x + cw - size.width;
            }
            const float first = lines.empty() ? 0 : lines.front().line.width();
            // The caret's width is added so that it still fits after the last character. The inner
            // max keeps the upper bound from falling below 0, which std::clamp does not allow,
            // when the text is narrower than the field.
            scroll = {std::clamp(x, 0.0f, std::max(0.0f, first + cw - size.width)), 0};
        } else {
            // The same rule downwards, with the height of a row in place of the caret's width.
            float y = scroll.y;
            if (caret->y < y) {
                y = caret->y;
            } else if (caret->y + layout.line_height > y + size.height) {
                y = caret->y + layout.line_height - size.height;
            }
            // The height of the lines laid out, not of the whole text: the scroll counts from the
            // window's start.
            float total = 0;
            for (const auto& l : lines) total += l.line.size(layout.line_height).height;
            scroll = {0, std::clamp(y, 0.0f, std::max(0.0f, total - size.height))};
        }
    }

    const ByteRange sel = field.selection();
    if (!sel.empty() && !layout.placeholder) {
        const size_t a = geometry::to_shown(text, field.is_masked(), sel.start);
        const size_t b = geometry::to_shown(text, field.is_masked(), sel.end);
        for (ui::Bounds r : selection_rects(lines, a, b, layout.line_height, size.width)) {
            // From the layout's own coordinates to the window's, less the scroll.
            r.origin = r.origin + layout.bounds.origin - scroll;
            out.selections.push_back(r);
        }
    }
    // Kept even when the caret is not drawn (blinked off, unfocused, or with a selection), since
    // the next prepaint may need it to carry the caret over.
    if (caret) out.caret_seen = *caret - scroll;
    if (focused && sel.empty() && field.caret_visible() && caret) {
        // Snapped to the device pixel grid: at scale 2, x 10.3 becomes 10.5. As the width is whole
        // device pixels as well, both edges stay sharp.
        const float x = std::round((layout.bounds.origin.x + caret->x - scroll.x) * scale) / scale;
        out.caret = ui::Bounds{{x, layout.bounds.origin.y + caret->y - scroll.y}, {cw, layout.line_height}};
    }
    // Stored last, when it is final: paint offsets the lines by it, and they must agree with the
    // rectangles computed above.
    field.set_scroll(scroll);
    return out;
}

// A one-line field is one line high whatever it holds, so nothing is shaped here. A multi-line
// field's height depends on its wrapping, so it is measured once the width is known.
ui::LayoutId TextElement::request_layout(ui::Window& window, ui::App& app) {
    const float rem = window.rem_size();
    const ui::TextStyle& style = window.text_style();
    const float line_height = style.line_height_px(rem);
    ui::LayoutStyle ls;
    ls.width = ui::full();
    const TextInput& f = field_.read(app);
    if (!f.is_multi_line()) {
        ls.height = ui::px(line_height);
        return window.request_layout(ls, {});
    }
    const auto palette = theme::ActiveTheme::theme(app).palette;
    // Passing true for focus is harmless: in a multi-line field the window follows the caret
    // either way, so this agrees with what prepaint asks for.
    ShownText shown = shown_runs(f, shown_window(f, true), style, palette.text_subtle, app);
    const float font_size = style.font_size_px(rem);
    const auto rows = *f.rows();
    std::shared_ptr<ui::TextSystem> ts = window.text_system();
    // The measuring function may run after this one returns, so it owns the text, the runs and the
    // text system instead of referring to the field.
    return window.request_measured_layout(ls, [shown = std::move(shown), font_size, line_height, rows, ts](
                                                  ui::KnownSize known, ui::AvailableSize available) {
        // A width already fixed wins over the available one; with neither, the text is measured
        // unwrapped.
        std::optional<float> width = known.width;
        if (!width && available.width.is_definite()) width = available.width.value;
        size_t count = 1;
        if (ts) {
            auto lines = shape(ts.get(), shown, font_size, width);
            if (!lines.empty()) {
                count = 0;
                // A line wrapped at two places takes three rows.
                for (const auto& l : lines) count += l.line.wrap_boundaries().size() + 1;
            }
        }
        // Keeps the height within the field's fewest and most rows: with {2, 6}, nine rows of text
        // give 6 and an empty field gives 2. The pair must be ordered.
        count = std::clamp(count, rows.first, rows.second);
        return ui::Size{width.value_or(0), line_height * static_cast<float>(count)};
    });
}

// Shapes the text at its final size, places caret and selection, and leaves the result both in
// `prepaint_` for paint and in the field as its layout.
void TextElement::prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) {
    const float rem = window.rem_size();
    const ui::TextStyle& style = window.text_style();
    const auto& palette = theme::ActiveTheme::theme(app).palette;
    const ui::Hsla caret = palette.accent, selection = palette.accent_soft;
    const ui::Hsla subtle = palette.text_subtle;
    const bool focused = window.focus_order().focused_id() == field_.read(app).focus_handle().id();
    field_.update(app, [&](TextInput& f, ui::Context<TextInput>&) {
        f.set_window(window.id());
        const ByteRange shown_at = shown_window(f, focused);
        ShownText shown = shown_runs(f, shown_at, style, subtle, app);
        const float font_size = style.font_size_px(rem);
        std::optional<float> wrap;
        // A one-line field is left unwrapped and scrolls sideways instead.
        if (f.is_multi_line()) wrap = bounds.size.width;
        Layout layout;
        // A placeholder shows none of the field's own text, so its window is empty and its line
        // starts at offset 0.
        layout.window = shown.placeholder ? ByteRange{} : shown_at;
        layout.lines = std::make_shared<const std::vector<LaidLine>>(
            shape(window.text_system().get(), shown, font_size, wrap, layout.window.start));
        layout.bounds = bounds;
        layout.line_height = style.line_height_px(rem);
        layout.placeholder = shown.placeholder;
        std::optional<ui::Point> carried;
        // The field still holds the last frame's layout here. While the window starts at the same
        // byte the old scroll still holds, and nothing is carried.
        if (const auto& before = f.layout(); before && before->window.start != layout.window.start) {
            // A caret that moved within what was laid out stays where it stood
            // on screen; one that jumped beyond comes into view at the edge it
            // came from, as a scroll to it would bring it.
            const size_t head = f.head();
            if (before->caret_seen && head >= before->window.start && head <= before->window.end) {
                carried = before->caret_seen;
            } else if (layout.window.start > before->window.start) {
                const float cw = caret_width(rem, window.scale_factor());
                // The bottom right corner, less the caret's own size: for a field of 100 by 60
                // with caret width 2 and line height 20, {98, 40}. `place` then uses only the x in
                // a one-line field and only the y in a multi-line one.
                carried = ui::Point{bounds.size.width - cw, bounds.size.height - layout.line_height};
            } else {
                carried = ui::Point{0, 0};
            }
        }
        prepaint_ = place(f, layout, focused, rem, window.scale_factor(), caret, selection, carried);
        // Must be set before the layout is moved into the field, where the next prepaint looks for
        // it.
        layout.caret_seen = prepaint_.caret_seen;
        f.set_layout(std::move(layout));
    });
}

// Draws in layers, clipped to the field: text backgrounds, selection, glyphs, caret. It relies on
// the lines prepaint left, and dereferences them unchecked.
void TextElement::paint(ui::Bounds bounds, ui::Window& window, ui::App& app) {
    const TextInput& f = field_.read(app);
    // Registered with each paint under the field's focus id, so that text input can reach the
    // field; the handler gets only a weak handle.
    window.focus_order().handle_input(f.focus_handle().id(),
                                      std::make_shared<FieldInputHandler>(field_.downgrade(), app));
    const float line_height = f.layout() ? f.layout()->line_height : 0;
    const ui::Point scroll = f.scroll();
    window.with_content_mask(bounds, [&] {
        ui::Scene& scene = window.scene();
        float top = 0;
        // The backgrounds have a pass of their own: painted together with the glyphs they would
        // cover the selection, which has to lie between the two.
        for (const LaidLine& l : *prepaint_.lines) {
            ui::Point origin{bounds.origin.x - scroll.x, bounds.origin.y - scroll.y + top};
            ui::paint_text_background(scene, l.line, origin, line_height);
            top += l.line.size(line_height).height;
        }
        for (const ui::Bounds& r : prepaint_.selections) scene.fill(r, prepaint_.selection_colour);
        top = 0;
        for (const LaidLine& l : *prepaint_.lines) {
            ui::Point origin{bounds.origin.x - scroll.x, bounds.origin.y - scroll.y + top};
            // A line that fails to paint is logged, and the ones after it keep their places.
            if (auto r = ui::paint_text(scene, l.line, origin, line_height); !r) {
                ui::log::error(kElementTarget, "text input: paint failed: {}", r.error().message());
            }
            top += l.line.size(line_height).height;
        }
        if (prepaint_.caret) scene.fill(*prepaint_.caret, prepaint_.caret_colour);
    });
    // While a selection is being dragged, the window's mouse moves are listened to as well as the
    // field's own.
    if (f.is_selecting()) {
        auto weak = field_.downgrade();
        window.on_mouse_event([weak](const ui::PlatformInput& in, ui::DispatchPhase phase, ui::Window&, ui::App& app) {
            const auto* move = std::get_if<ui::MouseMoveEvent>(&in);
            // Taking one phase only keeps a move from being handled once per phase.
            if (!move || phase != ui::DispatchPhase::Bubble || move->pressed_button != ui::MouseButton::Left) return;
            (void)weak.update(app, [&](TextInput& t, ui::Context<TextInput>& cx) {
                t.mouse_drag(geometry::offset_for_point(t, move->position), cx);
            });
        });
    }
}

namespace {

// Routes one action type to the field's `handle`. On a platform without windowing the cast gives
// null, and so does the clipboard passed on.
template <class A>
void on(ui::Div& d, const ui::Entity<TextInput>& field) {
    auto weak = field.downgrade();
    d.on_action<A>([weak](const A& a, ui::Window&, ui::App& app) {
        auto* platform = dynamic_cast<ui::WindowPlatform*>(&app.platform());
        // Lives only as long as this call, so `handle` must not keep the pointer; what writes
        // later takes `writer` instead.
        std::optional<PlatformClipboard> clip;
        if (platform) clip.emplace(*platform);
        (void)weak.update(app,
                          [&](TextInput& t, ui::Context<TextInput>& cx) { t.handle(a, clip ? &*clip : nullptr, cx); });
    });
}

// Registers `on` for each listed action type, in order.
template <class... A>
void on_all(ui::Div& d, const ui::Entity<TextInput>& field) {
    (on<A>(d, field), ...);
}

}  // namespace

// Builds the field's element: a focusable container with the key context, label and handlers,
// around the TextElement that draws the text.
ui::AnyElement render_field(const ui::Entity<TextInput>& field, ui::Window& window, ui::App& app) {
    (void)window;
    const TextInput& f = field.read(app);
    ui::Div d;
    d.id(ui::ElementId("nuvo-text-input"))
        .key_context(actions::kContext)
        .track_focus(f.focus_handle())
        // The text element takes its container's full width, so the field
        // must have one of its own even inside a row that sizes by content.
        .w_full()
        .role("text input")
        .cursor(f.is_disabled() ? ui::CursorStyle::NotAllowed : ui::CursorStyle::IBeam);
    // The label names the field for assistive technology, else the placeholder does; with neither
    // it stays unnamed.
    if (!f.label_text().empty()) {
        d.aria_label(f.label_text());
    } else if (!f.placeholder_text().empty()) {
        d.aria_label(f.placeholder_text());
    }
    namespace a = actions;
    on_all<a::Backspace, a::Delete, a::DeleteWordLeft, a::Left, a::Right, a::Up, a::Down, a::SelectLeft, a::SelectRight,
           a::SelectUp, a::SelectDown, a::WordLeft, a::WordRight, a::SelectWordLeft, a::SelectWordRight, a::Home,
           a::End, a::SelectHome, a::SelectEnd, a::SelectAll, a::Copy, a::Cut, a::Paste, a::Undo, a::Redo, a::Enter,
           a::Newline, a::Submit, a::ShowCharacterPalette>(d, field);

    auto weak = field.downgrade();
    // Escape gives up a paste that waits, before any owner's Escape (closing a
    // dialog, ending a rename) hears it.
    d.on_key_down([weak](const ui::KeyDownEvent& e, ui::Window& w, ui::App& app) {
        // Only a bare Escape counts; with a modifier held it passes on untouched.
        if (e.keystroke.key != "escape" || e.keystroke.modifiers.any()) return;
        (void)weak.update(app, [&](TextInput& t, ui::Context<TextInput>& cx) {
            // The event is stopped only if a paste was given up, so otherwise Escape still reaches
            // the owner.
            if (t.give_up_paste(cx)) w.stop_propagation();
        });
    });
    d.on_mouse_down(ui::MouseButton::Left, [weak](const ui::MouseDownEvent& e, ui::Window& w, ui::App& app) {
        (void)weak.update(app, [&](TextInput& t, ui::Context<TextInput>& cx) {
            // A disabled field does not even take the focus.
            if (t.is_disabled()) return;
            t.focus_handle().focus(w);
            t.mouse_down(geometry::offset_for_point(t, e.position), e.click_count, e.modifiers.shift, cx);
        });
    });
    d.on_mouse_down(ui::MouseButton::Right, [weak](const ui::MouseDownEvent& e, ui::Window& w, ui::App& app) {
        (void)weak.update(app, [&](TextInput& t, ui::Context<TextInput>& cx) {
            if (t.is_disabled()) return;
            t.focus_handle().focus(w);
            t.right_mouse_down(geometry::offset_for_point(t, e.position), cx);
        });
    });
    d.on_mouse_move([weak](const ui::MouseMoveEvent& e, ui::Bounds, ui::Window&, ui::App& app) {
        // Plain hovering, or a move with another button held, leaves the selection alone.
        if (e.pressed_button != ui::MouseButton::Left) return;
        (void)weak.update(app, [&](TextInput& t, ui::Context<TextInput>& cx) {
            t.mouse_drag(geometry::offset_for_point(t, e.position), cx);
        });
    });
    // The same listener serves a release inside and outside the field: without the second, a drag
    // let go outside would leave the field selecting.
    auto release = ui::listener(weak, &TextInput::mouse_up);
    d.on_mouse_up(ui::MouseButton::Left, release);
    d.on_mouse_up_out(ui::MouseButton::Left, release);
    d.child(TextElement(field));
    return ui::AnyElement(std::move(d));
}

}  // namespace nuvo_component::forms::text::element

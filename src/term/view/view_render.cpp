// The view's element tree for one frame: one snapshot under the emulator lock,
// the caret decided, the font measured at the zoomed size, then the terminal
// element holding the painted grid, the scrollbar over its right edge while
// there is scrollback and, while find is open, the find box.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/escape.h"
#include "common/utf8.h"
#include "components/forms/text/actions.h"
#include "components/theme/theme.h"
#include "src/settings/store.h"
#include "src/term/paint/fonts.h"
#include "src/term/paint/frame.h"
#include "src/term/paint/ink.h"
#include "src/term/paint/paint.h"
#include "src/term/stream/prompts.h"
#include "src/term/view/grid_host.h"
#include "src/term/view/scrollbar.h"
#include "src/term/view/stand_in.h"
#include "src/term/view/view.h"
#include "src/term/view/zoom.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/element/div.h"
#include "ui/element/text.h"
#include "ui/element/window.h"
#include "vt/term.h"

namespace nuvoterminal::term::view {

namespace {

// Rounds to whole pixels within 16 bits: 8.5 gives 9, -1 gives 0 and 70000 gives 65535. The range
// is checked before the cast, which is undefined for a float that does not fit. A size under half
// a pixel gives 0.
uint16_t cell_px(float v) {
    float r = std::round(v);
    if (r < 0) return 0;
    return r > 65535.0f ? uint16_t{65535} : static_cast<uint16_t>(r);
}

// Drops the fraction, so a wait of 1999 ns is logged as 1 us.
long long micros(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

// Compares exactly, with no tolerance: the smallest difference in one component makes render paint
// a background of its own.
bool same_colour(ui::Hsla a, ui::Hsla b) { return a.h == b.h && a.s == b.s && a.l == b.l && a.a == b.a; }

// The link label's box, px: off the view's edge, its border, padding and one line of text.
constexpr float kLabelInset = 4;
constexpr float kLabelBorder = 1;
constexpr float kLabelPadding = 2;
constexpr float kLabelLine = 16;
// The label takes 4 + 2 * (1 + 2) + 16 = 26 px from the view's edge. Changing a part without
// kLinkLabelReach stops the build, which keeps the two in step.
static_assert(kLabelInset + 2 * (kLabelBorder + kLabelPadding) + kLabelLine == kLinkLabelReach);

}  // namespace

ui::AnyElement TerminalView::target_label(const std::string& uri, ui::Context<TerminalView>& cx) const {
    // A program's link shows text of its choosing, so where it leads is shown
    // apart: at the bottom left, or at the top while the pointer is low enough
    // for the label to cover what it points at.
    const auto& palette = nuvo_component::theme::ActiveTheme::theme(cx.app()).palette;
    // With 24 rows, a resting line of 22 or more moves the label to the top, while 21 leaves it at
    // the bottom. With no resting pointer it stays at the bottom.
    const bool low = pointer_.resting() && pointer_.resting()->line + 2 >= rows_;
    // The uri comes from the program's output, so both the drawn text and the accessible label use
    // the escaped form.
    std::string shown = common::escaped(uri);
    ui::Div label = ui::div();
    label.absolute().left(ui::px(kLabelInset)).max_w(ui::percent(90));
    if (low) {
        label.top(ui::px(kLabelInset));
    } else {
        label.bottom(ui::px(kLabelInset));
    }
    // The last call in this chain moves shown away, so aria_label has to stay ahead of it.
    label.role("status")
        .aria_label(shown)
        .overflow_hidden()
        .whitespace_nowrap()
        .padding_x(ui::px(6))
        .padding_y(ui::px(kLabelPadding))
        .rounded(ui::px(4))
        .bg(palette.surface_raised)
        .border(kLabelBorder)
        .border_color(palette.border)
        .text_color(palette.text_muted)
        .text_size(ui::px(12))
        .line_height(ui::px(kLabelLine))
        .child(std::move(shown));
    return ui::AnyElement(std::move(label));
}

// The caller holds the emulator lock, because the highlights, the hovered link and the cells must
// describe the same grid. target is written only when a link is hovered and otherwise keeps what
// the caller put in it.
frame::Frame TerminalView::take_frame(vt::Term& term, const ink::Ink& ink, ui::Hsla warning,
                                      std::optional<std::string>& target) {
    const auto offset = static_cast<int32_t>(term.display_offset());
    const auto lines = static_cast<int32_t>(term.screen_lines());
    auto highlights = find_.highlights(vt::Line{-offset}, vt::Line{lines - offset - 1}, warning);
    std::optional<frame::Underlined> underlined;
    if (const links::Span* link = pointer_.hovered(term)) {
        underlined = frame::Underlined{link->first, link->last};
        // The uri is copied out here, under the lock, since render uses it after the lock is
        // released.
        target = link->uri;
    }
    return frames_.take(term, ink, highlights, underlined);
}

// Drawing also updates state used elsewhere: the cell size that the host reports to the program,
// the pace's time of the last frame and the caret. What the frame needs from the emulator is
// copied out in one locked block, so measuring and building elements do not hold up the reader.
ui::AnyElement TerminalView::render(ui::Window& window, ui::Context<TerminalView>& cx) {
    const auto& settings = settings::store::SettingsStore::get(cx.app()).settings();
    themes::Scheme scheme = themes::active(settings, themes::chrome::window_appearance(cx.app()), cx.app());

    const ui::Hsla warning = nuvo_component::theme::ActiveTheme::theme(cx.app()).palette.warning;

    ink::Ink ink;
    frame::Frame snapshot;
    bool cursor_blinks = false;
    scrollbar::Scroll scroll;
    std::optional<std::string> target;  // of the link under the pointer
    const auto asked = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point locked;
    {
        auto term = pty_.term()->lock();
        locked = std::chrono::steady_clock::now();
        // Made under the lock from the same colours the snapshot is drawn with, so a colour change
        // by the program cannot fall between the two.
        ink = ink::Ink::make(scheme, term->colors());
        snapshot = take_frame(*term, ink, warning, target);
        cursor_blinks = term->cursor_style().blinking;
        scroll = scrollbar::of(*term);
    }
    // How long the frame waited for the grid and then kept the reader from it.
    ui::log::trace(kTarget, "terminal {}: the frame's snapshot waited {} us for the grid and held it {} us", pid(),
                   micros(locked - asked), micros(std::chrono::steady_clock::now() - locked));
    pace_.drawn(cx.clock().now());

    // The window's activation reaches the view here: a change re-runs the focus report.
    if (window.is_active() != window_active_) window.on_next_frame(cx.listener(&TerminalView::refocus));

    // The window itself is asked whether it is active, since window_active_ can still hold the old
    // value until refocus runs on the next frame.
    const caret::Drawn drawn = caret_.draw(focus_.is_focused(window), window.is_active(), cursor_blinks);

    const float font_size = fonts::size(settings.font_size, zoom::enlarged(cx.app()));
    ui::AnyElement child;
    ui::Hsla foreground = ink.foreground;
    if (window.text_system()) {
        auto look = stand_in::look(settings, ink, *window.text_system(), window.scale_factor(), font_size, cx.app());
        if (look) {
            // Only a successful measurement replaces the stored cell size; with no text system or
            // a failed look the previous values stay.
            cell_width_ = cell_px(look->cell_width);
            cell_height_ = cell_px(look->line_height);
            auto host = std::make_shared<GridHost>(cx.weak_entity(), ink, warning, drawn, scroll);
            // The snapshot is moved into the picture and is empty of use afterwards; the colours
            // needed later come from ink.
            child = paint::grid(std::move(host), picture(std::move(snapshot), drawn), keyboard_.composing(), *look);
        } else {
            ui::Div message = ui::div();
            message.text_color(foreground).child(look.error().alternate());
            child = ui::AnyElement(std::move(message));
        }
    } else {
        child = ui::AnyElement(ui::div());
    }

    // The handlers below hold a weak handle, so an event that arrives after the view is gone does
    // nothing and the element tree does not keep the view alive.
    auto self = cx.weak_entity();
    namespace text = nuvo_component::forms::text::actions;
    ui::Div element = ui::div();
    // The entity id is part of the element id, so two terminals in one window do not share one.
    element.id(ui::ElementId(ui::ElementId("terminal"), ui::ElementId(cx.entity_id().value)))
        .key_context("Terminal")
        .track_focus(focus_)
        .on_key_down(cx.listener(&TerminalView::key_down))
        .on_key_up(cx.listener(&TerminalView::key_up))
        .on_action<text::Copy>(cx.listener(&TerminalView::copy_selection))
        .on_action<text::Paste>(cx.listener(&TerminalView::paste_clipboard))
        .on_action<text::SelectAll>(cx.listener(&TerminalView::select_all))
        .on_action<Find>([self](const Find&, ui::Window& w, ui::App& app) {
            (void)self.update(app, [&](TerminalView& v, ui::Context<TerminalView>& c) {
                auto back = v.focus_;
                // find_ belongs to the view, so the callback passed to it holds the view weakly
                // rather than owning its owner.
                v.find_.open(w, c.app(), std::move(back), [weak = c.weak_entity()](ui::App& a) {
                    (void)weak.update(a, [](TerminalView&, ui::Context<TerminalView>& vc) { vc.notify(); });
                });
                c.notify();
            });
        })
        .on_action<PreviousPrompt>(cx.listener(&TerminalView::prompt_jump, true))
        .on_action<NextPrompt>(cx.listener(&TerminalView::prompt_jump, false))
        .on_any_mouse_down(cx.listener(&TerminalView::mouse_down))
        .on_mouse_move(cx.listener(&TerminalView::mouse_move))
        .on_hover([self](bool hovered, ui::Window&, ui::App& app) {
            // The pointer left the terminal (for the find box, another element or out of the window).
            if (hovered) return;
            (void)self.update(app, [](TerminalView& v, ui::Context<TerminalView>& c) { v.mouse_leave(c); });
        })
        .on_scroll_wheel(cx.listener(&TerminalView::wheel))
        .on_drop_paths(cx.listener(&TerminalView::drop_paths))
        .size_full()
        .padding_x(ui::px(settings.padding_x))
        .padding_y(ui::px(settings.padding_y));
    // With the scheme's own background nothing is filled here, and what lies behind the terminal
    // shows through. A background that differs gets a fill at the configured opacity, limited to 0
    // to 1, so a setting of 1.4 paints as 1.
    if (!same_colour(ink.background, scheme.background)) {
        ui::Hsla fill = ink.background;
        fill.a = std::clamp(settings.background_opacity, 0.0f, 1.0f);
        element.bg(fill);
    }
    // Releases inside the element and outside it: a drag may end anywhere.
    for (ui::MouseButton button : {ui::MouseButton::Left, ui::MouseButton::Middle, ui::MouseButton::Right}) {
        auto up = cx.listener(&TerminalView::mouse_up);
        element.on_mouse_up(button, up).on_mouse_up_out(button, up);
    }
    element.child(std::move(child));
    ui::Div wrapper = ui::div();
    // The scrollbar, link label and find box become siblings of the terminal element, so its
    // padding does not shift them. They are added after it, and the find box last, so that they
    // lie over the grid.
    wrapper.relative().size_full().child(ui::AnyElement(std::move(element)));
    if (auto bar = scrollbar::bar(scroll, cx)) wrapper.child(std::move(*bar));
    if (target) wrapper.child(target_label(*target, cx));
    if (auto box =
            find_.box(ui::ElementId(ui::ElementId("find"), ui::ElementId(cx.entity_id().value)), window, cx.app())) {
        wrapper.child(std::move(*box));
    }
    return ui::AnyElement(std::move(wrapper));
}

// Repaints only if the display moved; with no prompt to go to in that direction the frame stays as
// it is.
void TerminalView::prompt_jump(bool up, ui::Context<TerminalView>& cx) {
    const auto direction = up ? prompts::Direction::Up : prompts::Direction::Down;
    bool moved = false;
    {
        auto term = pty_.term()->lock();
        moved = prompts::scroll_to_prompt(*term, direction, pid());
    }
    if (moved) cx.notify();
}

// Takes the text under the lock and copies it after release, so the clipboard work does not hold
// the emulator. The false passed to copy_text sets this explicit copy apart from copies made by
// selecting, which pass true.
void TerminalView::copy_selection(ui::Context<TerminalView>& cx) {
    std::optional<std::string> text;
    {
        auto term = pty_.term()->lock();
        text = pointer::selected(*term);
    }
    if (!text) {
        ui::log::debug(pointer::kTarget, "terminal {}: nothing selected to copy", pid());
        return;
    }
    copy_text(*text, false, cx);
}

// If a paste is already waiting, read_clipboard ignores this one rather than queueing it.
void TerminalView::paste_clipboard(ui::Context<TerminalView>& cx) { read_clipboard(cx); }

void TerminalView::select_all(ui::Context<TerminalView>& cx) {
    std::optional<std::string> text;
    {
        auto term = pty_.term()->lock();
        // An empty range returns before the current selection is touched, and leaving the scope
        // releases the lock.
        auto range = pointer::everything(*term);
        if (!range) {
            ui::log::debug(pointer::kTarget, "terminal {}: nothing to select", pid());
            return;
        }
        // Starting on the left side of the first cell and ending on the right side of the last
        // takes in both cells whole.
        term->start_selection(vt::SelectionType::Simple, range->first, vt::Side::Left);
        term->update_selection(range->second, vt::Side::Right);
        // Read under the same lock as the selection was made, so output arriving in between cannot
        // change the text.
        text = pointer::selected(*term);
    }
    ui::log::debug(pointer::kTarget, "terminal {}: all {} characters selected", pid(),
                   text ? common::utf8::characters(*text) : 0);
    const auto& current = settings::store::SettingsStore::get(cx.app()).settings();
    // The selection stands whether or not it is copied, so the repaint below does not depend on
    // the setting.
    if (text && current.copy_on_select) copy_text(*text, true, cx);
    cx.notify();
}

}  // namespace nuvoterminal::term::view

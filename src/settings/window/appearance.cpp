// The Appearance page: the theme (and one for a dark window), the terminal
// font with its fallbacks, size and line height, ligatures, the cursor with a
// preview, the window's background and the space around the grid.
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "common/escape.h"
#include "components/buttons/button.h"
#include "components/buttons/icon_button.h"
#include "components/feedback/messages.h"
#include "components/forms/catalogs.h"
#include "components/forms/slider.h"
#include "components/forms/switch.h"
#include "components/primitives/icon.h"
#include "components/settings/section.h"
#include "components/theme/theme.h"
#include "src/settings/decimal.h"
#include "src/settings/store.h"
#include "src/settings/window/themes.h"
#include "src/settings/window/window.h"
#include "src/themes/active.h"
#include "src/themes/chrome.h"
#include "src/themes/preview.h"
#include "ui/app/app.h"
#include "ui/base/platform_window.h"
#include "ui/element/div.h"
#include "ui/element/window.h"
#include "ui/element/window_drag.h"

namespace nuvoterminal::settings::window {

namespace {

using nuvo_component::SharedString;
using nuvo_component::buttons::button::Button;
using nuvo_component::buttons::icon_button::IconButton;
using nuvo_component::feedback::messages::InlineMessage;
using nuvo_component::feedback::messages::Severity;
using nuvo_component::forms::catalogs::FontPicker;
using nuvo_component::primitives::icon::IconName;
using nuvo_component::settings::section::SettingsRow;
using nuvo_component::settings::section::SettingsSection;
namespace button = nuvo_component::buttons::button;

// Runs `f` on the window while it lives.
template <class F>
void with(const ui::WeakEntity<SettingsWindow>& self, ui::App& app, F&& f) {
    (void)self.update(app, std::forward<F>(f));
}

// Whether the desktop blurs what lies behind a see-through window: asked of
// the open windows that can show it (the settings window itself is opaque).
bool blur_offered(const ui::App& cx) {
    // One capable window is enough. An id without a window or platform window is skipped, and with
    // no window left to ask the answer is false.
    for (ui::WindowId id : cx.window_ids()) {
        auto w = cx.window(id);
        if (w && w->platform_window() && w->platform_window()->can_blur_behind()) return true;
    }
    return false;
}

// The slider's whole percentages from the stored fraction, halves away from zero.
double percent_of(float opacity) { return std::round(double(opacity) * 100); }

ui::Div picker_box(ui::AnyElement picker) { return sized(kPickerWidth, std::move(picker)); }
ui::Div number_box(ui::AnyElement field) { return sized(kNumberWidth, std::move(field)); }

}  // namespace

// Draws one row per stored fallback, then either an open row for a new one or the button that
// opens it. Rows find their input by index, so fallbacks_ must hold an input for every stored
// family and one more while adding; appearance calls fit just before for that reason.
ui::AnyElement SettingsWindow::fallback_list(const std::vector<std::string>& fallbacks, ui::Window&,
                                             ui::Context<SettingsWindow>& cx) {
    const ui::WeakEntity<SettingsWindow> self = cx.weak_entity();
    const auto& inputs = fallbacks_.inputs();
    // Gives each row its own handler. The handler runs long after this call has returned, so it
    // holds the row by value and the window weakly: a pick that arrives once the window is gone
    // does nothing.
    auto pick = [self](std::size_t row) {
        return [self, row](SharedString family, ui::Window& w, ui::App& app) {
            with(self, app, [&](SettingsWindow& sw, ui::Context<SettingsWindow>& c) {
                sw.pick_fallback(row, family.str(), w, c);
            });
        };
    };
    // The lambda returns the box by value: auto drops the reference std::move yields, so the
    // temporary div is moved out before it dies.
    auto row_box = [] { return std::move(ui::div().flex_row().items_start().gap(ui::rems(0.5f))); };
    // The id comes from the input entity, not the row number, so it stays with that input when
    // rows above it go away. It captures by reference, which is fine only because it is called
    // while the list is being built.
    auto picker_id = [&](std::size_t row) {
        return ui::ElementId(ui::ElementId("font_fallback"), inputs[row].id().value);
    };

    ui::Div list;
    list.flex_col().gap(ui::rems(0.5f));
    for (std::size_t i = 0; i < fallbacks.size(); ++i) {
        FontPicker picker(picker_id(i), inputs[i]);
        picker.selected(fallbacks[i]).on_change(pick(i));
        IconButton remove(ui::ElementId(ui::ElementId("remove_fallback"), int64_t(i)), IconName::X);
        remove.size(button::Size::Small)
            .tone(button::Tone::Ghost)
            .tooltip("Remove")
            .focus_handle(fallbacks_.row_button(i))
            .on_click(cx.listener(&SettingsWindow::remove_fallback, i));
        list.child(row_box().child(picker_box(std::move(picker))).child(std::move(remove)));
    }
    // The open row takes the index just past the stored ones: with two fallbacks, rows 0 and 1
    // edit them and the new one is row 2. It shows no selection, as the record holds nothing for
    // it yet. The add button is left out meanwhile, so only one such row is open at a time.
    if (fallbacks_.adding()) {
        const std::size_t n = fallbacks.size();
        FontPicker picker(picker_id(n), inputs[n]);
        picker.on_change(pick(n));
        IconButton cancel("cancel_fallback", IconName::X);
        cancel.size(button::Size::Small)
            .tone(button::Tone::Ghost)
            .tooltip("Cancel")
            .focus_handle(fallbacks_.row_button(n))
            .on_click(cx.listener(&SettingsWindow::cancel_fallback));
        list.child(row_box().child(picker_box(std::move(picker))).child(std::move(cancel)));
    } else {
        Button add("add_fallback", "Add fallback");
        add.leading_icon(IconName::Plus)
            .tone(button::Tone::Secondary)
            .size(button::Size::Small)
            .on_click(cx.listener(&SettingsWindow::add_fallback));
        list.child(std::move(add));
    }
    return ui::AnyElement(std::move(list));
}

// Turns the slider's percentage into the stored fraction: 88 becomes 0.88. The lowest step, 30,
// becomes exactly 0.3f, which the inclusive lower limit in Settings::validate accepts.
void SettingsWindow::slide_opacity(double percent, ui::Window& window, ui::Context<SettingsWindow>& cx) {
    const float v = static_cast<float>(percent / 100);
    // A save syncs the file to the disk, which takes longer than a frame: while
    // the thumb is dragged the value waits here, and the release writes it.
    if (window.drags().active()) {
        // The record does not change during a drag, so the page has to be told to redraw;
        // appearance then shows this value in place of the stored one.
        dragged_opacity_ = v;
        cx.notify();
        return;
    }
    // Without a drag the change is written at once. A value left waiting is dropped first, or it
    // would go on hiding the record's.
    dragged_opacity_.reset();
    write(
        fmt::format("background_opacity is {}", shown(v)), [v](Settings& c) { c.background_opacity = v; }, cx);
}

// Ends a drag with a single write, however many steps the thumb passed. The optional doubles as
// the flag: when it is empty no value was waiting and nothing is written.
void SettingsWindow::release_opacity(ui::Context<SettingsWindow>& cx) {
    if (!dragged_opacity_) return;
    const float v = *dragged_opacity_;
    // Cleared before the write, so that if the write is refused the slider falls back to the
    // stored opacity.
    dragged_opacity_.reset();
    write(
        fmt::format("background_opacity is {}", shown(v)), [v](Settings& c) { c.background_opacity = v; }, cx);
    // Needed even when the record stays the same: a thumb dragged away and back to its old value
    // gives an equal record, which SettingsStore::update does not install again, yet the page must
    // stop showing the dragged value.
    cx.notify();
}

// Builds the page afresh from the current record. Controls keep no settings of their own: each
// shows a value from the snapshot and hands its change to a writer or a handler of the window.
ui::AnyElement SettingsWindow::appearance(ui::Window& window, ui::Context<SettingsWindow>& cx) {
    // A copy, because get returns a reference into the global and update replaces the record
    // there; the whole page is drawn from one state.
    const Settings s = store::SettingsStore::get(cx).settings();
    const auto& kit = nuvo_component::theme::ActiveTheme::theme(cx);
    const Write write = writes(cx);
    const ui::WeakEntity<SettingsWindow> self = cx.weak_entity();
    const uint64_t refusals = writer_.refusals();
    // Has to come before fallback_list, which indexes the inputs by row.
    fallbacks_.fit(s.font_fallbacks.size(), window, cx);

    // Theme.
    nuvo_component::forms::switches::Switch separate("dark_theme", s.dark_theme.has_value());
    // Switching on starts the dark theme as a copy of the current theme, so the record names a
    // known theme at once and looks the same until another is picked. Switching off clears the
    // key, and the earlier dark choice is not remembered. The theme is read from the record being
    // changed, not from the snapshot.
    separate.on_change([write](bool on, ui::Window&, ui::App& app) {
        write(
            fmt::format("separate dark theme is {}", on),
            [on](Settings& x) { x.dark_theme = on ? std::optional<std::string>(x.theme) : std::nullopt; }, app);
    });
    SettingsSection theme("Theme");
    // The first grid is labelled "Light" only when a second one follows; a single theme serves
    // both appearances and needs no label.
    theme
        .row(theme_grid(s.dark_theme ? std::optional<std::string>("Light") : std::nullopt, false, s, window, cx, write))
        .row(SettingsRow("Separate dark theme").control(std::move(separate)));
    if (s.dark_theme) theme.row(theme_grid("Dark", true, s, window, cx, write));

    // Font.
    FontPicker family("font_family", family_input_);
    family.selected(s.font_family).on_change([self](SharedString picked, ui::Window& w, ui::App& app) {
        with(self, app,
             [&](SettingsWindow& sw, ui::Context<SettingsWindow>& c) { sw.pick_family(picked.str(), w, c); });
    });
    // A refused family is said here, where the eye is, rather than above the page.
    ui::Div family_box;
    family_box.w(ui::rems(kPickerWidth)).flex_col().gap(ui::rems(0.25f)).child(std::move(family));
    if (family_note_) family_box.child(InlineMessage(*family_note_, Severity::Danger));
    // The limits given to the number fields repeat those in Settings::validate (6 to 72, 1 to 2).
    // Change them together, or a field will offer values that the store refuses.
    SettingsSection font("Font");
    font.row(SettingsRow("Family").control(std::move(family_box)))
        .row(SettingsRow("Fallbacks")
                 .description("Tried in order for characters the family lacks")
                 .control(fallback_list(s.font_fallbacks, window, cx)))
        .row(SettingsRow("Size").control(
            number_box(number(refusals, "font_size", 1, &Settings::font_size, s.font_size, 6, 72, 1, write))))
        .row(SettingsRow("Line height")
                 .control(number_box(
                     number(refusals, "line_height", 2, &Settings::line_height, s.line_height, 1, 2, 0.05, write))))
        .row(SettingsRow("Ligatures").control(toggle("ligatures", s.ligatures, &Settings::ligatures, write)));

    // Cursor: the preview wears the theme the terminal wears in this appearance.
    const ui::WindowAppearance appearance =
        window.platform_window() ? window.platform_window()->appearance() : themes::chrome::window_appearance(cx);
    const themes::Scheme scheme = themes::active(s, appearance, cx);
    SettingsSection cursor("Cursor");
    // The preview's cursor is drawn in the lit half of the blink, and constantly when blinking is
    // off, so switching it off during the dark half does not leave the cursor hidden.
    cursor
        .row(SettingsRow("Style").control(
            choice("cursor_style", options_of<CursorStyle>(), s.cursor_style, &Settings::cursor_style, write)))
        .row(SettingsRow("Blink").control(toggle("cursor_blink", s.cursor_blink, &Settings::cursor_blink, write)))
        .row(SettingsRow("Preview").control(themes::preview::prompt(s, scheme, blink_on_ || !s.cursor_blink, cx)));

    // Window.
    const double percent = percent_of(dragged_opacity_.value_or(s.background_opacity));
    // The value being dragged wins over the stored one. Rounding matters here: 0.88f times 100 is
    // slightly under 88 as a double, and the slider and its label should both say 88.
    nuvo_component::forms::slider::Slider opacity("background_opacity", percent);
    // 30 to 100 is the 0.3 to 1 that validation allows, in percent.
    opacity.range(30, 100).step(1).on_change(cx.listener(&SettingsWindow::slide_opacity));
    ui::Div opacity_row;
    opacity_row.flex_row()
        .items_center()
        .gap(ui::rems(0.5f))
        .child(ui::div().w(ui::rems(10)).child(std::move(opacity)))
        .child(ui::div()
                   .text_size(ui::rems(kit.text_scale * 12 / 16))
                   .child(fmt::format("{}%", decimal::shortest(percent))));
    SettingsRow blur("Background blur");
    // Where the desktop cannot blur, the switch keeps the choice for one that can.
    if (!blur_offered(cx)) blur.description("The compositor offers no blur behind windows");
    // The switch stays usable without blur support, since the setting is stored either way; only
    // the description differs.
    blur.control(toggle("background_blur", s.background_blur, &Settings::background_blur, write));
    SettingsSection window_section("Window");
    window_section.row(SettingsRow("Background opacity").control(std::move(opacity_row)))
        .row(std::move(blur))
        .row(SettingsRow("Horizontal padding")
                 .control(
                     number_box(number(refusals, "padding_x", 0, &Settings::padding_x, s.padding_x, 0, 64, 1, write))))
        .row(SettingsRow("Vertical padding")
                 .control(
                     number_box(number(refusals, "padding_y", 0, &Settings::padding_y, s.padding_y, 0, 64, 1, write))));

    ui::Div page;
    // The sections are moved into the page, so any further row must be added above this point.
    page.flex_col()
        .gap(ui::rems(1.5f))
        .child(std::move(theme))
        .child(std::move(font))
        .child(std::move(cursor))
        .child(std::move(window_section));
    return ui::AnyElement(std::move(page));
}

}  // namespace nuvoterminal::settings::window

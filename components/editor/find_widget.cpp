/*
 * Builds the find bar: a search row with optional fold button, option toggles and close button,
 * and a second row for replacing when a replace field is given. The owner makes the widget with
 * the match counts, chains setters on it and renders it once, which uses it up. The widget never
 * changes the search itself: each control calls back with the wanted value, and the owner shows
 * the result by making a new widget. The status, either counts or a note, decides the counter's
 * text and whether stepping and replacing are enabled.
 */
#include "components/editor/find_widget.h"

#include <fmt/format.h>

#include "components/buttons/button.h"
#include "components/buttons/group.h"
#include "components/buttons/icon_button.h"
#include "components/forms/input.h"
#include "components/i18n/i18n.h"
#include "components/primitives/icon.h"
#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"
#include "ui/app/app.h"
#include "ui/base/log.h"
#include "ui/element/div.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::editor::find {
namespace {

constexpr std::string_view kTarget = "nuvo_component::editor::find";

// Only for the log: 3 gives "Some(3)", no value gives "None".
std::string debug_optional(std::optional<size_t> v) { return v ? fmt::format("Some({})", *v) : "None"; }

using primitives::icon::IconName;

// Works on its own copy of the options, changes one flag and keeps the other two. Both toggled()
// and the toggle buttons go through it, so they agree on the outcome.
FindOptions with_flag(FindOptions o, FindWidget::Toggle which, bool on) {
    switch (which) {
        case FindWidget::Toggle::Case: o.case_ = on; break;
        case FindWidget::Toggle::Word: o.word = on; break;
        case FindWidget::Toggle::Regex: o.regex = on; break;
    }
    return o;
}

// The kit's plain icon button at its smallest size.
buttons::icon_button::IconButton kit_icon_button(ui::ElementId id, IconName icon, std::string tooltip, bool enabled,
                                                 std::function<void(ui::Window&, ui::App&)> click) {
    buttons::icon_button::IconButton b(std::move(id), icon);
    b.tooltip(std::move(tooltip))
        .tone(buttons::button::Tone::Ghost)
        .size(buttons::button::Size::Small)
        .disabled(!enabled);
    // Without a callback no handler is attached, so a click can never call an empty function.
    if (click) {
        b.on_click([click = std::move(click)](const ui::ClickEvent&, ui::Window& w, ui::App& a) { click(w, a); });
    }
    return b;
}

// The kit's plain push button at its smallest size, all corners rounded.
buttons::button::Button kit_button(ui::ElementId id, std::string label, bool enabled,
                                   std::function<void(ui::Window&, ui::App&)> click) {
    buttons::button::Button b(std::move(id), std::move(label));
    b.tone(buttons::button::Tone::Ghost)
        .size(buttons::button::Size::Small)
        .position(buttons::button::GroupPosition::Alone)
        .disabled(!enabled);
    if (click)
        b.on_click([click = std::move(click)](const ui::ClickEvent&, ui::Window& w, ui::App& a) { click(w, a); });
    return b;
}

// A field in the kit's small decorated input, growing to fill its row.
ui::Div field_cell(const ui::Entity<forms::text::TextInput>& field) {
    // The zero minimum width lets the field shrink below its content's width instead of pushing
    // the buttons out of the row.
    return std::move(
        ui::Div().flex_1().min_w(ui::px(0)).child(forms::input::Input(field).size(forms::input::Size::Small)));
}

}  // namespace

FindWidget FindWidget::make(ui::ElementId id, ui::Entity<forms::text::TextInput> query, std::optional<size_t> current,
                            size_t total) {
    FindWidget w(std::move(id), std::move(query));
    // `current` counts from zero, so with a total of 3 the last valid value is 2. A 3 is logged
    // and dropped, and the bar then shows how many matches there are without a position. With a
    // total of 0 no value is valid.
    if (current && *current >= total) {
        ui::log::error(kTarget, "find: match {} of {}; none current", debug_optional(current), total);
        // Cleared only after the log line, which still needs the rejected value.
        current.reset();
    }
    w.status_ = FindCounts{current, total};
    return w;
}

// Like the other setters, this works on a temporary: it moves the widget out and returns it, so
// calls are chained and the object they were called on must not be used again.
FindWidget FindWidget::options(FindOptions o) && {
    options_ = o;
    return std::move(*this);
}
// The note takes the place of the counts given to make(). The bar then has no total, so stepping()
// is false and the step and replace buttons are disabled.
FindWidget FindWidget::note(std::shared_ptr<const std::string> text) && {
    status_ = FindNote{std::move(text)};
    return std::move(*this);
}
FindWidget FindWidget::replace(ui::Entity<forms::text::TextInput> field) && {
    replace_ = std::move(field);
    return std::move(*this);
}
// The callback is held by a shared pointer, so the three toggle handlers made in render share one
// function instead of copying it. The same holds for the setters below. Render tests only the
// pointer, so `f` itself must be callable.
FindWidget FindWidget::on_options(OptionsFn f) && {
    on_options_ = std::make_shared<OptionsFn>(std::move(f));
    return std::move(*this);
}
FindWidget FindWidget::on_step(FlagFn f) && {
    on_step_ = std::make_shared<FlagFn>(std::move(f));
    return std::move(*this);
}
FindWidget FindWidget::on_replace(FlagFn f) && {
    on_replace_ = std::make_shared<FlagFn>(std::move(f));
    return std::move(*this);
}
FindWidget FindWidget::on_fold(FlagFn f) && {
    on_fold_ = std::make_shared<FlagFn>(std::move(f));
    return std::move(*this);
}
FindWidget FindWidget::on_close(CloseFn f) && {
    on_close_ = std::make_shared<CloseFn>(std::move(f));
    return std::move(*this);
}

// The cases are tried from most to least specific: a note, no matches, a known position, then the
// bare total. The flag beside the text asks for the danger colour and is set for the first two.
FindWidget::Counter FindWidget::counter(const ui::App& app) const {
    // A null note is shown as empty text but still counts as a note.
    if (const auto* note = std::get_if<FindNote>(&status_)) return {note->text ? *note->text : std::string(), true};
    const auto& c = std::get<FindCounts>(status_);
    if (c.total == 0) return {*i18n::text(app.try_global<i18n::I18n>(), "find.none"), true};
    const std::string total = fmt::format("{}", c.total);
    if (c.current) {
        // Positions are shown from one: current 2 of total 7 reaches the text as "3" and "7".
        const std::string at = fmt::format("{}", *c.current + 1);
        return {*i18n::text(app.try_global<i18n::I18n>(), "find.at", {{"at", at}, {"total", total}}), false};
    }
    return {*i18n::text(app.try_global<i18n::I18n>(), "find.found", {{"total", total}}), false};
}

bool FindWidget::stepping() const {
    // A note yields a null pointer here, which makes the answer false.
    const auto* c = std::get_if<FindCounts>(&status_);
    return c && c->total > 0;
}

// Answers what the options would become; the widget's own options stay as they are.
FindOptions FindWidget::toggled(Toggle which, bool on) const { return with_flag(options_, which, on); }

ui::AnyElement FindWidget::render(ui::Window&, ui::App& app) && {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    const Counter count = counter(app);
    const bool step = stepping();

    ui::Div root;
    root.flex()
        .flex_col()
        .w(ui::rems(27.5f))
        .p(ui::rems(0.25f))
        .gap(ui::rems(0.25f))
        .rounded(ui::rems(6.0f / 16 * t.radius_scale))
        .border(1)
        .border_color(p.border)
        .bg(p.surface_raised)
        .text_size(ui::rems(11.0f / 16 * t.text_scale))
        .shadow(primitives::tooltip::card_shadows(t));
    // Escape closes the bar from any field or button inside it. The event is stopped so that
    // nothing around the bar handles the same press; other keys pass on untouched.
    if (on_close_) {
        root.on_key_down([close = on_close_](const ui::KeyDownEvent& e, ui::Window& w, ui::App& a) {
            if (e.keystroke.key != "escape") return;
            ui::stop_propagation(w);
            (*close)(w, a);
        });
    }

    ui::Div row;
    row.flex().flex_row().items_center().gap(ui::rems(0.25f));
    if (on_fold_) {
        // The fold state is not stored: the bar is open exactly when it has a replace field. The
        // button reports the opposite state, and the owner must answer by giving or leaving out
        // that field.
        const bool open = replace_.has_value();
        row.child(kit_icon_button(ui::ElementId(id_, "fold"), open ? IconName::ChevronDown : IconName::ChevronRight,
                                  *i18n::text(app.try_global<i18n::I18n>(), "find.fold"), true,
                                  [fold = on_fold_, open](ui::Window& w, ui::App& a) { (*fold)(!open, w, a); }));
    }
    row.child(field_cell(query_));
    if (on_options_) {
        struct ToggleSpec {
            Toggle which;
            const char* value;
            IconName icon;
            const char* tip;
            bool on;
        };
        // `value` serves both as the button's id under the widget's and as the toggle item's
        // value; `tip` is a text key, looked up below.
        const ToggleSpec toggles[] = {
            {Toggle::Case, "case", IconName::CaseSensitive, "find.case", options_.case_},
            {Toggle::Word, "word", IconName::WholeWord, "find.word", options_.word},
            {Toggle::Regex, "regex", IconName::Regex, "find.regex", options_.regex},
        };
        for (const ToggleSpec& s : toggles) {
            row.child(buttons::group::ToggleButton(ui::ElementId(id_, s.value),
                                                   buttons::group::ToggleItem(s.value).icon(s.icon).tooltip(
                                                       *i18n::text(app.try_global<i18n::I18n>(), s.tip)))
                          .size(buttons::button::Size::Small)
                          .on(s.on)
                          .on_toggle([cb = on_options_, shown = options_, which = s.which](bool on, ui::Window& w,
                                                                                           ui::App& a) {
                              // Built from the options as drawn, copied into the handler because
                              // the widget is gone by the time of a click. With case shown on,
                              // pressing word reports both on. The owner must pass the new options
                              // back for the button to show them.
                              FindOptions next = with_flag(shown, which, on);
                              ui::log::info(kTarget, "find: {}", debug_text(next));
                              (*cb)(next, w, a);
                          }));
        }
    }
    // A fixed width keeps the field and the buttons in place while the count changes length.
    row.child(ui::Div()
                  .flex_none()
                  .w(ui::rems(5))
                  .text_center()
                  .text_color(count.danger ? p.danger : p.text_muted)
                  .child(count.text));
    // Makes the click handlers of both arrows, with false for previous and true for next. The
    // arrows are drawn even when no on_step was given, hence the null test inside.
    auto stepper = [step_cb = on_step_](bool forward) {
        return [step_cb, forward](ui::Window& w, ui::App& a) {
            if (step_cb) (*step_cb)(forward, w, a);
        };
    };
    const i18n::I18n* texts = app.try_global<i18n::I18n>();
    row.child(kit_icon_button(ui::ElementId(id_, "previous"), IconName::ArrowUp, *i18n::text(texts, "find.previous"),
                              step, stepper(false)));
    row.child(kit_icon_button(ui::ElementId(id_, "next"), IconName::ArrowDown, *i18n::text(texts, "find.next"), step,
                              stepper(true)));
    if (on_close_) {
        row.child(kit_icon_button(ui::ElementId(id_, "close"), IconName::X, *i18n::text(texts, "dialog.close"), true,
                                  [close = on_close_](ui::Window& w, ui::App& a) { (*close)(w, a); }));
    }
    root.child(std::move(row));

    if (replace_) {
        ui::Div rrow;
        rrow.flex().flex_row().items_center().gap(ui::rems(0.25f));
        // The first row starts with the fold button only when on_fold was given, so only then is
        // this row set in from the left. The width follows the theme's size step, with steps above
        // 2 held at 1.75 rem.
        if (on_fold_) {
            constexpr float kFoldRems[] = {1.25f, 1.5f, 1.75f};
            rrow.pl(ui::rems(kFoldRems[std::min<uint8_t>(t.size_step, 2)]));
        }
        rrow.child(field_cell(*replace_));
        // Follows the stepper's pattern: false replaces one match, true all of them, and a missing
        // callback makes the click do nothing.
        auto replacer = [cb = on_replace_](bool all) {
            return [cb, all](ui::Window& w, ui::App& a) {
                if (cb) (*cb)(all, w, a);
            };
        };
        // Both replace buttons share the arrows' condition, so they are disabled while there are
        // no matches or a note is shown.
        rrow.child(
            kit_button(ui::ElementId(id_, "replace"), *i18n::text(texts, "find.replace"), step, replacer(false)));
        rrow.child(kit_button(ui::ElementId(id_, "all"), *i18n::text(texts, "find.replace_all"), step, replacer(true)));
        root.child(std::move(rrow));
    }
    return ui::AnyElement(std::move(root));
}

}  // namespace nuvo_component::editor::find

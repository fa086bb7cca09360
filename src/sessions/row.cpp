// One row of the sessions column: a kit list item with the session's heading
// (or its rename field), its folder, its status mark and bell, and its close
// button.
#include "components/buttons/icon_button.h"
#include "components/forms/input.h"
#include "components/lists/item.h"
#include "components/primitives/icon.h"
#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"
#include "src/sessions/orb.h"
#include "src/sessions/sessions.h"
#include "ui/element/div.h"
#include "ui/element/text.h"
#include "ui/element/window.h"

namespace nuvoterminal::sessions {

namespace {

using nuvo_component::primitives::icon::Icon;
using nuvo_component::primitives::icon::IconName;
using nuvo_component::primitives::tooltip::Tooltip;
namespace palette = nuvo_component::theme::palette;

// The cases go by the position of each alternative in SessionLook, so reordering that variant
// changes the colours without a compile error. An index above 3 takes the muted text colour.
ui::Hsla colour(const SessionLook& look, const palette::Palette& p) {
    switch (look.index()) {
        case 0: return p.info;
        case 1: return p.warning;
        case 2: return p.danger;
        case 3: return p.success;
        default: return p.text_muted;
    }
}

// The rename field in place of the title; Escape leaves the name as it was.
ui::AnyElement editor(const std::shared_ptr<const RowCalls>& calls, const Rename& rename, ui::EntityId view) {
    nuvo_component::forms::input::Input field(rename.input);
    // The row keeps its height: a warning of a cut floats over the rows below.
    field.size(nuvo_component::forms::input::Size::Small).floating_notice();
    ui::Div box = ui::div();
    // The handler runs after this function has returned, so it holds its own share of `calls` and
    // the view's id by value, not a reference to the session. Keys other than Escape return at
    // once and travel on as usual.
    box.w_full().on_key_down([calls, view](const ui::KeyDownEvent& e, ui::Window& window, ui::App& app) {
        if (e.keystroke.key != "escape") return;
        // Without this, the Escape that ends the rename would go on to handlers further out as
        // well.
        window.stop_propagation();
        calls->cancel_rename(view, window, app);
    });
    box.child(std::move(field));
    return ui::AnyElement(std::move(box));
}

// The square that holds the orb, with the status tooltip.
ui::AnyElement mark(const Session& session, uint32_t pid, ui::Clock::time_point now, const ui::App& app) {
    const auto& theme = nuvo_component::theme::ActiveTheme::theme(app);
    // `noted` must hold a value here; `row` checks that before it calls `mark`.
    const auto& [look, since] = *session.noted;
    // A weak handle keeps the tooltip's closure from holding the terminal view alive after its
    // session closes.
    ui::WeakEntity<term::TerminalView> view = session.view.downgrade();
    ui::Div box = ui::div();
    box.id(ui::ElementId(ui::ElementId("session-status"), ui::ElementId(static_cast<int64_t>(pid))))
        .size(ui::rems(1.5f * theme.text_scale))
        .flex_none()
        .flex()
        .items_center()
        .justify_center()
        .child(orb::lattice(look, colour(look, theme.palette), now, since))
        .tooltip(Tooltip::rich([view](ui::Window& window, ui::App& a) -> ui::AnyElement {
            // Built only when the tooltip shows, never in the row's render.
            ui::Div lines = ui::div();
            // The column stays three rem short of the window's height: with a viewport 800 px high
            // and a rem of 16 px, the limit is 752 px.
            lines.id("session-hover")
                .flex()
                .flex_col()
                .max_h(ui::px(window.viewport_size().height - 3 * window.rem_size()));
            // When the view is already gone, the tooltip stays an empty column.
            if (auto v = view.upgrade()) {
                const term::TerminalView& tv = v->read(a);
                std::optional<int32_t> failed = tv.last_exit();
                // An exit code of 0 is a success, and `hover` would print a line for whatever code
                // it is given, so 0 is turned into no code at all; a 2 is passed on.
                if (failed && *failed == 0) failed.reset();
                for (const SharedString& line : hover(tv.records(), failed)) lines.child(ui::text(line.str()));
            }
            return ui::AnyElement(std::move(lines));
        }));
    return ui::AnyElement(std::move(box));
}

}  // namespace

// Fills a list item from the session's stored fields, with `editor` replacing the title during a
// rename and `mark` drawing the orb. The handlers copy `index` when the row is built, so they act
// on the place the session had then, and a row must be built anew when places shift.
ui::AnyElement row(const std::shared_ptr<const RowCalls>& calls, std::size_t index, const Session& session,
                   bool selected, const std::optional<std::filesystem::path>& home, ui::Clock::time_point now,
                   ui::App& cx) {
    const auto& theme = nuvo_component::theme::ActiveTheme::theme(cx);
    const uint32_t pid = session.pid;
    const auto pid_id = [pid](const char* name) {
        // Ids come from the pid and not from `index`, so an element keeps its identity when a row
        // above it closes.
        return ui::ElementId(ui::ElementId(name), ui::ElementId(static_cast<int64_t>(pid)));
    };
    nuvo_component::lists::item::ListItem item(pid_id("session"), session.heading());
    item.subtitle(shown(session.folder, home)).selected(selected).emphasised(session.bell || session.waits);

    nuvo_component::buttons::icon_button::IconButton close(pid_id("close-session"), IconName::X);
    close.tooltip("Close session").on_click([calls, index](const ui::ClickEvent&, ui::Window& window, ui::App& app) {
        window.stop_propagation();  // the row under it must not also show the session
        calls->close(index, window, app);
    });
    item.trailing(ui::AnyElement(std::move(close)));

    // Copied into the click handler as a plain bool, since `session` is a reference that may not
    // outlive this call. While a rename is open, clicks on the row do nothing.
    const bool renaming = session.rename.has_value();
    item.on_click([calls, index, renaming](const ui::ClickEvent& e, ui::Window& window, ui::App& app) {
        if (renaming) return;
        // A pointer click counted as second or later renames; a keyboard activation selects,
        // whatever its count.
        if (!e.keyboard && e.click_count() >= 2) {
            calls->rename(index, window, app);
        } else {
            calls->select(index, window, app);
        }
    });
    if (renaming) item.title_element(editor(calls, *session.rename, session.view.id()));

    const bool marked = session.noted.has_value();
    // With neither a look nor a bell, the item gets no leading element, not an empty box.
    if (marked || session.bell) {
        ui::Div leading = ui::div();
        leading.flex().flex_row().items_center().gap(ui::rems(0.25f));
        if (marked) leading.child(mark(session, pid, now, cx));
        if (session.bell) leading.child(Icon(IconName::Bell).color(theme.palette.warning));
        item.leading(ui::AnyElement(std::move(leading)));
    }
    return ui::AnyElement(std::move(item));
}

}  // namespace nuvoterminal::sessions

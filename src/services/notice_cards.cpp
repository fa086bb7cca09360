/*
 * Turns the notices that stand in one window into a raised stack of alerts with close buttons. The
 * list is read afresh from Notices::shown_in on each call and nothing is kept here in between. A
 * card's close button goes back through Notices::dismiss by the notice's id, which changes the
 * global that the next call reads.
 */
#include "src/services/notice_cards.h"

#include <string>
#include <utility>
#include <vector>

#include "components/feedback/messages.h"
#include "components/primitives/layer.h"
#include "components/primitives/tooltip.h"
#include "components/theme/theme.h"
#include "src/services/notices.h"
#include "ui/app/app.h"
#include "ui/element/div.h"

namespace nuvoterminal::services {

namespace {

namespace messages = nuvo_component::feedback::messages;

messages::Severity severity(Tone tone) {
    switch (tone) {
        case Tone::Trouble: return messages::Severity::Warning;
        case Tone::Underway: return messages::Severity::Info;
        case Tone::Mended: return messages::Severity::Success;
    }
    // Reached only by a value outside the three tones, which then looks like trouble.
    return messages::Severity::Warning;
}

}  // namespace

std::optional<ui::AnyElement> notice_cards(ui::WindowId window, bool main, Newest newest, ui::App& app) {
    const std::vector<Notice> shown = Notices::shown_in(app, window, main);
    if (shown.empty()) return std::nullopt;
    const auto& theme = nuvo_component::theme::ActiveTheme::theme(app);
    ui::Div stack;
    stack.w_full().max_w(ui::rems(30)).gap(ui::rems(0.5f));
    // The list runs oldest first, so the reversed column puts the newest on top: A, B, C reads C,
    // B, A downwards.
    if (newest == Newest::Top) {
        stack.flex_col_reverse();
    } else {
        stack.flex_col();
    }
    for (const Notice& notice : shown) {
        messages::Alert alert(ui::ElementId(ui::ElementId("window-notice"), notice.id), notice.title,
                              severity(notice.tone));
        // The handler keeps its own copy of the id, as `shown` is gone by the time of a click.
        alert.description(notice.body).on_dismiss([id = notice.id](const ui::ClickEvent&, ui::Window&, ui::App& a) {
            Notices::dismiss(a, id);
        });
        // Read out as it appears; a press on it stays off what it stands over.
        stack.child(ui::div()
                        .role("alert")
                        .aria_label(notice.title + ": " + notice.body)
                        .rounded(ui::rems(8 * theme.radius_scale / 16))
                        .shadow(nuvo_component::primitives::tooltip::card_shadows(theme))
                        .block_mouse()
                        .child(std::move(alert)));
    }
    return ui::AnyElement(
        nuvo_component::primitives::layer::raise(ui::ElementId("window-notices"), ui::AnyElement(std::move(stack))));
}

}  // namespace nuvoterminal::services

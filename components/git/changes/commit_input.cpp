#include "components/git/changes/commit_input.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "common/utf8.h"
#include "components/buttons/button.h"
#include "components/forms/check.h"
#include "components/forms/input.h"
#include "components/forms/text/actions.h"
#include "components/i18n/i18n.h"
#include "components/theme/theme.h"
#include "components/typography/text.h"
#include "ui/element/div.h"

namespace nuvo_component::git::changes {

namespace {

size_t summary_chars(const ui::Entity<forms::text::TextInput>& summary, const ui::App& app) {
    return common::utf8::characters(summary.read(app).text());
}

// The button and the submit key ask for a commit alike: with a summary, or
// with a paste still coming into an empty one (it may fill it; the owner's
// commit waits to see), and with something staged or an amend, while no
// commit of the box is under way.
bool can_ask(const ui::Entity<forms::text::TextInput>& summary, size_t staged, bool amend, bool committing,
             const ui::App& app) {
    if (committing) return false;
    size_t chars = summary_chars(summary, app);
    if (chars == 0 && summary.read(app).paste_waits()) chars = 1;
    return ready(chars, staged, amend);
}

bool message_keeps(char32_t c) { return !common::utf8::is_control(c) && !common::utf8::is_bidi_control(c); }

// Tabs pass the summary's filter only to be made spaces here, in the splice.
bool summary_keeps(char32_t c) { return c == '\t' || message_keeps(c); }

bool description_keeps(char32_t c) { return c == '\n' || c == '\t' || message_keeps(c); }

std::pair<std::string, size_t> summary_splice(std::string_view text, forms::text::ByteRange replaced,
                                              std::string_view admitted) {
    std::string inserted(admitted);
    std::ranges::replace(inserted, '\t', ' ');
    std::string out(text);
    out.replace(replaced.start, replaced.size(), inserted);
    return {std::move(out), replaced.start + inserted.size()};
}

}  // namespace

forms::text::TextInput summary_field(forms::text::TextInput field) {
    return std::move(field).filter(summary_keeps).transform(summary_splice);
}

forms::text::TextInput description_field(forms::text::TextInput field) {
    return std::move(field).filter(description_keeps);
}

bool ready(size_t summary_chars, size_t staged, bool amend) { return summary_chars >= 1 && (staged >= 1 || amend); }

ui::Hsla counter_colour(size_t length, const theme::palette::Palette& p) {
    if (length <= kSummaryGoal) return p.text_subtle;
    if (length <= kSummaryMost) return p.warning;
    return p.danger;
}

ui::AnyElement CommitInput::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const size_t length = summary_chars(summary_, app);
    const bool can = can_ask(summary_, staged_, amend_, committing_, app);

    ui::Div counter;
    counter.flex_none().text_color(counter_colour(length, t.palette)).child(fmt::format("{}/{}", length, kSummaryGoal));

    forms::check::Checkbox amend(ui::ElementId(id_, "amend"),
                                 amend_ ? forms::check::CheckState::Checked : forms::check::CheckState::Unchecked);
    amend.label(*i18n::text(app, "git.commit.amend"));
    if (on_amend_) amend.on_change([f = on_amend_](bool on, ui::Window& w, ui::App& a) { (*f)(on, w, a); });

    const std::string label = committing_ ? *i18n::text(app, "git.commit.committing")
                                          : *i18n::text(app, amend_ ? "git.commit.amend_to" : "git.commit.commit_to",
                                                        {{"branch", branch_.view()}});
    buttons::button::Button commit(ui::ElementId(id_, "commit"), label);
    commit.tone(buttons::button::Tone::Primary);
    if (!can) {
        commit.disabled();
    } else if (on_commit_) {
        commit.on_click([f = on_commit_](const ui::ClickEvent&, ui::Window& w, ui::App& a) { (*f)(w, a); });
    }

    forms::input::Input summary(summary_);
    summary.suffix(typography::text::tabular(std::move(counter)));

    ui::Div root;
    root.id(id_)
        .flex()
        .flex_col()
        .gap(ui::rems(0.5f))
        .text_size(ui::rems(12 * t.text_scale / 16))
        // Before the focused field sees it, so the submit key commits from
        // either field; readiness is read again at the key, after any typing.
        .capture_action<forms::text::actions::Submit>(
            [summary = summary_, staged = staged_, amend = amend_, committing = committing_, f = on_commit_](
                const forms::text::actions::Submit&, ui::DispatchControl& c, ui::Window& w, ui::App& a) {
                if (!f || !can_ask(summary, staged, amend, committing, a)) return;
                c.stop_propagation();
                (*f)(w, a);
            })
        .child(std::move(summary))
        .child(forms::input::Input(description_))
        .child(ui::div()
                   .flex()
                   .flex_row()
                   .items_center()
                   .gap(ui::rems(0.5f))
                   // In a narrow column the label is cut at the button rather than
                   // broken into a column of single letters.
                   .child(ui::div().flex_grow(1).min_w(ui::px(0)).overflow_hidden().whitespace_nowrap().child(
                       std::move(amend)))
                   .child(std::move(commit)));
    return root;
}

}  // namespace nuvo_component::git::changes

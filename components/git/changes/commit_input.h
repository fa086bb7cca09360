#pragma once
// The commit box under the changes list: a summary field with a length
// counter, a description field, an "Amend last commit" check box and a commit
// button labelled with the branch. Both fields are text inputs the owner
// keeps, so the message outlives every frame; the box decides whether a
// commit is possible (a summary, and something staged or an amend), and the
// owner commits when told.
//
// While a paste into either field waits the message is not finished: the
// button and the submit key alike ask the owner to commit even while the
// summary is still empty (the paste may fill it), and the owner holds the
// commit behind the paste
// (TextInput::after_paste), where typed keys wait, before it reads the
// message. While the owner's commit has not ended the button says so, and
// neither it nor the submit key asks for another.
//
//     CommitInput("git-commit", summary, description, branch, staged)
//         .amend(amend)
//         .committing(committing)
//         .on_amend([](bool on, ui::Window&, ui::App&) { ... })
//         .on_commit([](ui::Window&, ui::App&) { ... })

#include <cstddef>
#include <functional>
#include <memory>

#include "components/forms/text/text_input.h"
#include "components/primitives/composite.h"
#include "components/primitives/shared_string.h"
#include "components/theme/palette.h"

namespace nuvo_component::git::changes {

// The summary length past which the counter warns, and past which it turns to
// danger: a short first line reads whole in one-line logs.
inline constexpr size_t kSummaryGoal = 50;
inline constexpr size_t kSummaryMost = 72;

// The message fields, made by their owner from fresh text inputs: what they
// keep of the text typed or pasted into them. A message is stored in the
// commit and printed raw by `git log` in whatever terminal reads it later, so
// no control can ride along: no C0 control, no C1 control and no bidirectional
// control. The description keeps its line feeds and tabs, so pasted code and
// tables keep their layout; a tab in the one-line summary becomes a space.
// Bytes that are not UTF-8 are kept as U+FFFD, as every text input admits them.
// The summary, a one-line field, takes what one takes (kLineLongest characters).
forms::text::TextInput summary_field(forms::text::TextInput field);
forms::text::TextInput description_field(forms::text::TextInput field);

// Whether a commit can be made with a summary of `summary_chars` characters.
bool ready(size_t summary_chars, size_t staged, bool amend);
// The counter's colour for a summary of `length` characters.
ui::Hsla counter_colour(size_t length, const theme::palette::Palette& palette);

class CommitInput : public primitives::Composite {
public:
    using AmendFn = std::function<void(bool, ui::Window&, ui::App&)>;
    using CommitFn = std::function<void(ui::Window&, ui::App&)>;

    CommitInput(ui::ElementId id, ui::Entity<forms::text::TextInput> summary,
                ui::Entity<forms::text::TextInput> description, SharedString branch, size_t staged)
        : id_(std::move(id)),
          summary_(std::move(summary)),
          description_(std::move(description)),
          branch_(std::move(branch)),
          staged_(staged) {}

    CommitInput& amend(bool on = true) {
        amend_ = on;
        return *this;
    }
    // A commit asked for waits for a paste into the message or runs.
    CommitInput& committing(bool on = true) {
        committing_ = on;
        return *this;
    }
    // Each replaces any earlier handler.
    CommitInput& on_amend(AmendFn f) {
        on_amend_ = std::make_shared<AmendFn>(std::move(f));
        return *this;
    }
    CommitInput& on_commit(CommitFn f) {
        on_commit_ = std::make_shared<CommitFn>(std::move(f));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    ui::Entity<forms::text::TextInput> summary_;
    ui::Entity<forms::text::TextInput> description_;
    SharedString branch_;
    size_t staged_ = 0;
    bool amend_ = false;
    bool committing_ = false;
    std::shared_ptr<AmendFn> on_amend_;
    std::shared_ptr<CommitFn> on_commit_;
};

}  // namespace nuvo_component::git::changes

namespace nuvo_component::git {
using changes::CommitInput;
}  // namespace nuvo_component::git

#pragma once
// A commit row's refs, subject, author, short hash and date in the width the
// row leaves them beside the avatar. What shows is decided when that width is
// known, at prepaint, from the pieces' own widths, and only whole pieces show:
//
//   1. the start of the subject, up to 6 rem (all of a shorter one);
//   2. the refs as one count, "+3";
//   3. the date, whole;
//   4. as many refs by name, from the first, as fit, the rest still counted;
//   5. the rest of the subject;
//   6. the short hash, whole;
//   7. the author, whole or cut to no less than 2.5 rem of text.
//
// A piece that does not fit in its turn is left out, and the subject fills
// what is left. So a row never runs past its column, no piece is clipped
// mid-glyph, and the hash never shows as a digit or two, nor the author as a
// lone "…".

#include "components/git/commits.h"
#include "ui/element/element.h"

namespace nuvo_component::git::commits {

class FittedRow : public ui::Element {
public:
    // `item`: the row's id, which the refs' ids are scoped under.
    FittedRow(ui::ElementId item, Commit commit) : item_(std::move(item)), commit_(std::move(commit)) {}
    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    ui::ElementId item_;
    Commit commit_;
    ui::AnyElement shown_;
};

}  // namespace nuvo_component::git::commits

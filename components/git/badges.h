#pragma once
// The two small badges of the Git widgets: a file's one-letter status with
// its word as a hover tooltip, and a diff's added and removed line counts
// beside a bar of five dots that splits between them.

#include <cstddef>
#include <cstdint>

#include "components/data_display/badge.h"
#include "components/git/status.h"
#include "components/primitives/composite.h"

namespace nuvo_component::git::badges {

// The badge tone of a status: changes in place warn, new files succeed, lost
// files and conflicts are dangers, renames inform.
data_display::badge::BadgeTone status_tone(GitStatus status);

class GitStatusBadge : public primitives::Composite {
public:
    GitStatusBadge(ui::ElementId id, GitStatus status) : id_(std::move(id)), status_(status) {}

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    GitStatus status_;
};

// Dots of the bar.
inline constexpr size_t kStatDots = 5;

// How many of the five dots stand for added lines: 5 × added / (added +
// removed), rounded half up; 0 when nothing changed.
size_t added_dots(uint64_t added, uint64_t removed);

class DiffStat : public primitives::Composite {
public:
    DiffStat(uint64_t added, uint64_t removed) : added_(added), removed_(removed) {}

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    uint64_t added_;
    uint64_t removed_;
};

}  // namespace nuvo_component::git::badges

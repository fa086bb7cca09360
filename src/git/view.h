#pragma once
// The drawing of the Git panel (GitPanel::render is defined in view.cpp) and
// the three small operations it rests on.
#include <string_view>

#include "components/primitives/icon.h"
#include "components/primitives/shared_string.h"
#include "src/git/status.h"
#include "ui/app/app.h"
#include "ui/element/element.h"

namespace nuvoterminal::git::panel::view {

inline constexpr const char* kTarget = "nuvoterminal::git::panel::view";

// The rows each section of the changes list shows at most.
inline constexpr std::size_t kRowsPerSection = 500;

struct HeadName {
    nuvo_component::primitives::icon::IconName icon;
    nuvo_component::SharedString text;
};

// The branch with the branch icon; on a detached head the commit's short id
// with the commit icon; "HEAD" when the status named neither.
HeadName head(const Repo& repo);

// The text a row shows for a path as git wrote it, and the row's id: an
// untracked folder's trailing slash dropped; a name that is not plain
// printable UTF-8 (or holds a double quote or a backslash) in double quotes
// with C escapes, each odd byte as a backslash and three octal digits.
nuvo_component::SharedString shown(std::string_view bytes);

// A small muted heading over a part of the panel.
ui::AnyElement heading(std::string_view text, ui::App& app);

}  // namespace nuvoterminal::git::panel::view

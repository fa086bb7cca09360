#pragma once
// A repository's history as a virtualised list of commit rows: the author's
// avatar, the names that point at the commit, the subject, and the author,
// short hash and relative date, as much of them as the row's width holds
// (fitted.h); the row's tooltip tells all of it. Beside each row it can draw
// that row of a commit graph from rows the owner computed. Clicks on a commit
// and the approach of the list's end go to the owner's handlers.
//
//     CommitList("git-commits", commits)
//         .lanes(rows)
//         .on_pick([](const SharedString& hash, ui::Window&, ui::App&) { ... })
//         .on_more([](ui::Window&, ui::App&) { ... })

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/git/commits.h"
#include "components/git/commits/graph.h"
#include "components/primitives/composite.h"
#include "components/primitives/shared_string.h"

namespace nuvo_component::git::commits {

using PickFn = std::function<void(const SharedString&, ui::Window&, ui::App&)>;
using MoreFn = std::function<void(ui::Window&, ui::App&)>;

// A commit row's height in rem by the theme's size step.
float row_rems(uint8_t size_step);
// The hash as a row shows it: its first seven characters.
std::string short_hash(std::string_view hash);
// What a commit row says to assistive technology: the subject, then its refs
// in brackets, joined by ", ", those only counted as "+n".
std::string spoken(const Commit& commit);

class CommitItem : public primitives::Composite {
public:
    CommitItem(ui::ElementId id, Commit commit) : id_(std::move(id)), commit_(std::move(commit)) {}
    CommitItem& selected(bool on = true) {
        selected_ = on;
        return *this;
    }
    // Replaces any earlier handler.
    CommitItem& on_pick(PickFn f) {
        on_pick_ = std::make_shared<PickFn>(std::move(f));
        return *this;
    }
    CommitItem& on_pick(std::shared_ptr<PickFn> f) {
        on_pick_ = std::move(f);
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    Commit commit_;
    std::shared_ptr<PickFn> on_pick_;
    bool selected_ = false;
};

class CommitList : public primitives::Composite {
public:
    using Commits = std::shared_ptr<const std::vector<Commit>>;
    using Lanes = std::shared_ptr<const std::vector<GraphRow>>;

    // `commits` newest first.
    CommitList(ui::ElementId id, Commits commits) : id_(std::move(id)), commits_(std::move(commits)) {}

    CommitList& selected(std::optional<SharedString> hash) {
        selected_ = std::move(hash);
        return *this;
    }
    // One graph row per commit, in the same order.
    CommitList& lanes(Lanes rows) {
        lanes_ = std::move(rows);
        return *this;
    }
    // Each replaces any earlier handler.
    CommitList& on_pick(PickFn f) {
        on_pick_ = std::make_shared<PickFn>(std::move(f));
        return *this;
    }
    // Asked after every frame in which the list's end is in view or within 20
    // rows of it; the owner loads more and ignores calls while it loads.
    CommitList& on_more(MoreFn f) {
        on_more_ = std::make_shared<MoreFn>(std::move(f));
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    Commits commits_;
    std::optional<SharedString> selected_;
    Lanes lanes_;
    std::shared_ptr<PickFn> on_pick_;
    std::shared_ptr<MoreFn> on_more_;
};

// Rows from the list's end within which `on_more` is asked.
inline constexpr size_t kMoreAhead = 20;

}  // namespace nuvo_component::git::commits

namespace nuvo_component::git {
using commits::CommitList;
}  // namespace nuvo_component::git

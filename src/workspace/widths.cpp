// Dragged column widths: shown at once, stored once per gesture.
#include <chrono>
#include <cmath>

#include "src/settings/store.h"
#include "src/workspace/workspace.h"
#include "ui/app/async_app.h"
#include "ui/base/log.h"

namespace nuvoterminal::workspace {

namespace {

constexpr const char* kWidths = "nuvoterminal::workspace::widths";
// Long enough that a drag gesture writes the settings file once, not per pointer move.
constexpr auto kSaveDelay = std::chrono::milliseconds(500);

// Waits out the delay, then has the workspace store its pending widths. The update fails when the
// workspace is gone by then, and those widths are lost.
ui::Task<void> save_later(ui::WeakEntity<Workspace> self, ui::AsyncApp cx) {
    co_await cx.timer(kSaveDelay);
    auto kept = self.update(cx, [](Workspace& w, ui::Context<Workspace>& c) { w.keep_widths(c); });
    if (!kept) ui::log::error(kWidths, "app: the columns' widths were not saved: {}", kept.error().alternate());
}

}  // namespace

void Workspace::drag(Side side, float width, ui::Context<Workspace>& cx) {
    // std::round takes halves away from zero.
    float rounded = std::round(width);
    (side == Side::Sessions ? pending_sessions_width_ : pending_panel_width_) = rounded;
    // Replacing the task drops the one still waiting, so each move starts the delay again: moves
    // at 0, 200 and 400 ms lead to one save at about 900 ms.
    save_widths_ = cx.spawn(
        [](ui::WeakEntity<Workspace> self, ui::AsyncApp acx) { return save_later(std::move(self), std::move(acx)); });
    cx.notify();
}

// Empties both pending widths before the store is updated, so `render` goes back to the widths in
// the settings, even when the update fails.
void Workspace::keep_widths(ui::Context<Workspace>& cx) {
    std::optional<float> sessions = std::exchange(pending_sessions_width_, std::nullopt);
    std::optional<float> panel = std::exchange(pending_panel_width_, std::nullopt);
    auto updated = settings::store::SettingsStore::update(cx.app(), [&](settings::Settings& s) {
        // A column that was not dragged has no pending width and keeps its stored one.
        if (sessions) s.sessions_width = *sessions;
        if (panel) s.panel_width = *panel;
    });
    if (!updated) {
        ui::log::error(kWidths, "app: the columns' widths are not kept: {}", updated.error().alternate());
    } else {
        const auto& s = settings::store::SettingsStore::get(cx.app()).settings();
        ui::log::info(kWidths, "app: the sessions column is {} px wide, the right column {} px", s.sessions_width,
                      s.panel_width);
    }
    cx.notify();
}

}  // namespace nuvoterminal::workspace

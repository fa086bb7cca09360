/*
 * Gives each new handle its identity and answers focus queries from the window's focus order and
 * key path.
 */
#include "ui/element/focus.h"

#include <atomic>

#include "ui/element/window.h"
#include "ui/element/window_focus.h"
#include "ui/element/window_keys.h"

namespace ui {

namespace {
// Incremented before use, so the first handle gets 1 and a default FocusId of 0 stands for none.
std::atomic<uint64_t> next_focus_id{0};
}

FocusHandle::FocusHandle() : state_(std::make_shared<State>()) { state_->id = FocusId{++next_focus_id}; }

bool FocusHandle::is_focused(const Window& window) const { return window.focus_order().focused_id() == id(); }

bool FocusHandle::contains_focused(const Window& window) const { return window.keys().path_contains(id()); }

bool FocusHandle::within_focused(const Window& window) const { return contains_focused(window) && !is_focused(window); }

void FocusHandle::focus(Window& window) const { window.focus_order().focus(*this); }

}  // namespace ui

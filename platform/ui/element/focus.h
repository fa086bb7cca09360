#pragma once
// Focus handles: an element tracks a handle, and the window's focus is one handle
// at most. Handles are compared by identity (their id); copies share it. A handle
// marked as a tab stop takes part in focus-next/previous, ordered by tab index and
// then by tree order, wrapping at both ends.

#include <cstdint>
#include <memory>

namespace ui {

class Window;

struct FocusId {
    uint64_t value = 0;
    friend auto operator<=>(const FocusId&, const FocusId&) = default;
};

class FocusHandle {
public:
    // A fresh handle with a new identity.
    FocusHandle();

    FocusId id() const { return state_->id; }
    FocusHandle& tab_stop(bool stop) {
        state_->tab_stop = stop;
        return *this;
    }
    FocusHandle& tab_index(int32_t index) {
        state_->tab_index = index;
        return *this;
    }
    bool is_tab_stop() const { return state_->tab_stop; }
    int32_t tab_index() const { return state_->tab_index; }

    bool is_focused(const Window& window) const;
    // This handle's element is the focused one or one of its ancestors (last frame).
    bool contains_focused(const Window& window) const;
    // The focused element is inside this handle's element, not this handle itself.
    bool within_focused(const Window& window) const;
    void focus(Window& window) const;

    friend bool operator==(const FocusHandle& a, const FocusHandle& b) { return a.state_ == b.state_; }

private:
    struct State {
        FocusId id;
        bool tab_stop = false;
        int32_t tab_index = 0;
    };
    std::shared_ptr<State> state_;
};

}  // namespace ui

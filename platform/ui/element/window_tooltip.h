#pragma once
// Tooltips for one window (Window::tooltips). Paint registers a tooltip for a
// hitbox (request); once the pointer has rested over that hitbox for `delay`
// the tooltip shows beside the pointer, kept inside the window. It hides when
// the pointer leaves for an element with another tooltip (or none), also when
// the element leaves from under a still pointer (a scroll, content that
// changed), and when a button is pressed; after a press it stays hidden until
// the pointer reaches another element. The wheel hides it too, and the next
// one is that of whatever the scroll brought under the pointer.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/base/clock.h"
#include "ui/base/geometry.h"
#include "ui/base/task.h"
#include "ui/element/element.h"
#include "ui/element/element_id.h"
#include "ui/element/hitbox.h"

namespace ui {

class ForegroundExecutor;
class Hover;

class Tooltips {
public:
    using Build = std::function<AnyElement(Window&, App&)>;
    static constexpr Clock::duration delay = std::chrono::milliseconds(500);

    // `changed` asks the window for a frame when a tooltip appears or goes.
    Tooltips(const ForegroundExecutor& executor, std::function<void()> changed);
    ~Tooltips();
    Tooltips(const Tooltips&) = delete;
    Tooltips& operator=(const Tooltips&) = delete;

    // ---- Building a frame ---------------------------------------------------------
    void begin_pass() { next_.clear(); }
    // Tooltips of hitboxes registered later are above those registered earlier.
    void request(HitboxId hitbox, GlobalElementId owner, Build build);
    void present() { std::swap(rendered_, next_); }
    // How many requests the frame being built holds, and the requests the
    // last frame made between two marks made again.
    size_t mark() const { return next_.size(); }
    void replay(size_t from, size_t to);
    bool showing() const { return shown_; }
    // The frame being built has painted, with `hover` tested against it: an
    // element with another tooltip (or none) that now lies under the pointer
    // takes over at once, so that this frame paints no tooltip of an element
    // that moved away.
    void painted(const Hover& hover);
    // Lays out and paints the tooltip that is showing, if any, on a layer of
    // its own, below and right of `pointer` and moved into `viewport`.
    void paint(Window& window, App& app, Point pointer, Size viewport);

    // ---- The pointer ----------------------------------------------------------------
    // The pointer moved (or left): the tooltip under it starts its wait.
    void pointer_moved(const Hover& hover);
    void pressed();
    // The wheel turned: the tooltip goes, and the element under the pointer
    // once the next frame has painted starts its wait. The window draws that
    // frame.
    void scrolled();

private:
    struct Request {
        HitboxId hitbox;
        GlobalElementId owner;
        Build build;
    };
    // `redraw`: ask for a frame when a tooltip was showing.
    void hide(bool redraw = true);
    // The element with a tooltip under the pointer, among `requests`, becomes
    // the one waiting or showing.
    void follow(const std::vector<Request>& requests, const Hover& hover, bool redraw);

    const ForegroundExecutor& executor_;
    std::function<void()> changed_;
    std::vector<Request> rendered_, next_;
    std::optional<GlobalElementId> owner_;
    bool shown_ = false;
    std::optional<Task<void>> timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui

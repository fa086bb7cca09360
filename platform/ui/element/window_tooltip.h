#pragma once
// Tooltips for one window (Window::tooltips). Paint registers a tooltip for a
// hitbox (request); once the pointer has rested over that hitbox for `delay`
// the tooltip shows beside the pointer, kept inside the window. It hides when
// the pointer leaves for an element with another tooltip (or none) and when a
// button is pressed; after a press it stays hidden until the pointer reaches
// another element.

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
    // Lays out and paints the tooltip that is showing, if any, on a layer of
    // its own, below and right of `pointer` and moved into `viewport`.
    void paint(Window& window, App& app, Point pointer, Size viewport);

    // ---- The pointer ----------------------------------------------------------------
    // The pointer moved (or left): the tooltip under it starts its wait.
    void pointer_moved(const Hover& hover);
    void pressed();

private:
    struct Request {
        HitboxId hitbox;
        GlobalElementId owner;
        Build build;
    };
    void hide();

    const ForegroundExecutor& executor_;
    std::function<void()> changed_;
    std::vector<Request> rendered_, next_;
    std::optional<GlobalElementId> owner_;
    bool shown_ = false;
    std::optional<Task<void>> timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui

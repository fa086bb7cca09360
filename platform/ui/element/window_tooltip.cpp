/*
 * Decides which element's tooltip is waiting or showing, and paints it. Paint-time requests fill
 * one list while pointer moves consult the presented one; both routes end in follow, which picks
 * the topmost hovered request and starts the delay when its owner changes. painted has to precede
 * paint within a frame, since paint shows whatever owner and shown state follow left behind.
 */
#include "ui/element/window_tooltip.h"

#include <algorithm>

#include "ui/base/executor.h"
#include "ui/element/replay.h"
#include "ui/element/window.h"
#include "ui/element/window_hover.h"

namespace ui {

Tooltips::Tooltips(const ForegroundExecutor& executor, std::function<void()> changed)
    : executor_(executor), changed_(std::move(changed)) {}

Tooltips::~Tooltips() { *alive_ = false; }

void Tooltips::request(HitboxId hitbox, GlobalElementId owner, Build build) {
    next_.push_back({hitbox, owner, std::move(build)});
}

void Tooltips::replay(size_t from, size_t to) { replay_range(rendered_, next_, from, to); }

void Tooltips::hide(bool redraw) {
    // A frame is requested only if something visible goes away; cancelling a mere wait needs none.
    if (shown_ && redraw) changed_();
    shown_ = false;
    timer_.reset();
}

void Tooltips::pointer_moved(const Hover& hover) { follow(rendered_, hover, true); }

// The frame being painted shows no tooltip once it is hidden here: it needs
// no frame after it for that.
void Tooltips::painted(const Hover& hover) { follow(next_, hover, false); }

void Tooltips::follow(const std::vector<Request>& requests, const Hover& hover, bool redraw) {
    std::optional<GlobalElementId> owner;
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        if (hover.is_hovered(it->hitbox)) {
            owner = it->owner;
            break;
        }
    }
    // Owners are compared, not hitboxes, because a rebuilt element gets a new hitbox id each frame
    // and would restart its wait.
    if (owner == owner_) return;
    owner_ = owner;
    hide(redraw);
    if (!owner) return;
    std::weak_ptr<bool> alive = alive_;
    GlobalElementId target = *owner;
    Task<void> timer = executor_.timer(delay);
    timer_ = executor_.spawn([this, alive, target, timer = std::move(timer)]() mutable -> Task<void> {
        co_await std::move(timer);
        // The owner may have changed or been cleared during the wait, so it is checked again after
        // the object is known to be alive.
        if (auto a = alive.lock(); a && *a && owner_ == target) {
            shown_ = true;
            changed_();
        }
    });
}

// owner_ is kept, so follow returns early and starts no new wait while the pointer stays on this
// element.
void Tooltips::pressed() { hide(); }

void Tooltips::scrolled() {
    // Forgetting the owner lets the next follow start a wait even for the same element.
    owner_.reset();
    hide(false);
}

void Tooltips::paint(Window& window, App& app, Point pointer, Size viewport) {
    if (!shown_ || !owner_) return;
    // Looks in the frame being built, so this must run before present swaps the lists.
    auto it = std::find_if(next_.begin(), next_.end(), [&](const Request& r) { return r.owner == *owner_; });
    if (it == next_.end()) return;
    AnyElement tip = it->build(window, app);
    if (!tip) return;
    window.scene().push_layer();
    tip.layout_as_root({AvailableSpace::max_content(), AvailableSpace::max_content()}, {0, 0}, window, app);
    // Measured once at the origin, then built again where it fits.
    Bounds b = tip.bounds();
    Point at = pointer;
    // With a viewport 800 wide and a tip 200 wide, a pointer at 700 gives 600. The inner max keeps
    // the upper bound from going below 0 when the tip is larger than the viewport.
    at.x = std::clamp(at.x, 0.0f, std::max(0.0f, viewport.width - b.size.width));
    at.y = std::clamp(at.y, 0.0f, std::max(0.0f, viewport.height - b.size.height));
    tip = it->build(window, app);
    tip.layout_as_root({AvailableSpace::max_content(), AvailableSpace::max_content()}, at, window, app);
    tip.paint(window, app);
    window.scene().pop_layer();
}

}  // namespace ui

/*
 * Draws raised elements after the content around them, either at window level or inside the
 * nearest raised layer. During layout, Raised looks at the stack of open layers: with none open it
 * lays out its child and defers it to the window in prepaint, otherwise it leaves an empty node
 * and hands the child to the innermost layer. Layer opens a list around its child's layout and
 * prepaint, then sorts and lays out what was collected, and paints it after the child.
 */
#include "components/primitives/layer.h"

#include <algorithm>

#include "ui/base/fatal.h"
#include "ui/element/window.h"

namespace nuvo_component::primitives::layer {

namespace {

// The open layers of this thread; only touched during a frame's layout and prepaint.
thread_local std::vector<std::vector<Layer::Entry>*> open_layers;

// Opens a layer for one scope. Scopes must close in reverse order of opening, which the check on
// the top entry enforces.
struct Open {
    explicit Open(std::vector<Layer::Entry>* list) : list_(list) { open_layers.push_back(list); }
    ~Open() {
        if (open_layers.empty() || open_layers.back() != list_) ui::fatal("a layer pops what it pushed");
        open_layers.pop_back();
    }
    std::vector<Layer::Entry>* list_;
};

}  // namespace

Raised::Raised(ui::ElementId id, ui::AnyElement child)
    : id_(std::move(id)), child_(ui::AnyElement(Layer(std::move(child)))) {}

Raised raise(ui::ElementId id, ui::AnyElement element) { return Raised(std::move(id), std::move(element)); }

ui::LayoutId Raised::request_layout(ui::Window& window, ui::App& app) {
    if (laid_out_) ui::fatal("a raised element lays out once");
    laid_out_ = true;
    if (!open_layers.empty()) {
        in_layer_ = true;
        // This empty node only supplies an origin; the child itself is laid out later, in
        // Layer::prepaint.
        return window.request_layout(ui::LayoutStyle{}, {});
    }
    in_layer_ = false;
    if (!child_) ui::fatal("a raised element lays out once");
    return child_->request_layout(window, app);
}

void Raised::prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) {
    (void)app;
    if (!child_) ui::fatal("a raised element prepaints once");
    ui::AnyElement child = std::move(*child_);
    // A moved-from optional still holds a value, so it takes the reset to make a second prepaint
    // stop at the check above.
    child_.reset();
    if (in_layer_) {
        if (open_layers.empty()) ui::fatal("a nested element prepaints in its layer");
        open_layers.back()->push_back({id_, std::move(child), bounds.origin, priority_});
        return;
    }
    window.defer_laid_out(std::move(child), priority_);
}

ui::LayoutId Layer::request_layout(ui::Window& window, ui::App& app) {
    // Raised adds entries only in prepaint, so during layout this list stays empty and just marks
    // a layer as open.
    std::vector<Entry> discarded;
    Open open(&discarded);
    return child_.request_layout(window, app);
}

void Layer::prepaint(ui::Bounds, ui::Window& window, ui::App& app) {
    entries_.clear();
    {
        Open open(&entries_);
        child_.prepaint(window, app);
    }
    // Later entries paint on top: A, B, C with priorities 1, 0, 1 become B, A, C.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
    ui::Size viewport = window.viewport_size();
    ui::AvailableSize available{ui::AvailableSpace{ui::AvailableSpace::Kind::Definite, viewport.width},
                                ui::AvailableSpace{ui::AvailableSpace::Kind::Definite, viewport.height}};
    for (Entry& e : entries_) {
        // The entry is no longer reached through its Raised, so its id is entered by hand, here
        // and again in paint.
        window.with_element_id(e.id, [&] { e.element.layout_as_root(available, e.origin, window, app); });
    }
}

void Layer::paint(ui::Bounds, ui::Window& window, ui::App& app) {
    child_.paint(window, app);
    for (Entry& e : entries_) {
        window.with_element_id(e.id, [&] { e.element.paint(window, app); });
    }
}

}  // namespace nuvo_component::primitives::layer

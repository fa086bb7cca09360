#include "ui/element/window.h"

#include <algorithm>
#include <chrono>

#include "ui/base/executor.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/base/start_marks.h"
#include "ui/element/replay.h"
#include "ui/element/window_drag.h"
#include "ui/element/window_focus.h"
#include "ui/element/window_host.h"
#include "ui/element/window_hover.h"
#include "ui/element/window_keys.h"
#include "ui/element/window_tooltip.h"

namespace ui {

namespace {
constexpr std::string_view kWindowLog = "ui::window";

// Runs `f(App&)` inside an update of the host's application and returns what it returns.
template <class F>
decltype(auto) in_update(WindowHost& host, F&& f) {
    using R = std::invoke_result_t<F&, App&>;
    if constexpr (std::is_void_v<R>) {
        host.run_update(f);
    } else {
        R result{};
        host.run_update([&](App& a) { result = f(a); });
        return result;
    }
}
}  // namespace

struct Window::FrameMark {
    size_t scene = 0, mouse = 0, accessibility = 0, states = 0, keys = 0, tooltips = 0;
    Hover::Mark hover;
    FocusOrder::Mark focus;
    // Not replayed: a view that adds to these cannot be.
    size_t after_frame = 0, deferred = 0;
};

// Where a cached view was prepainted or painted: what its primitives and
// hitboxes were clipped, moved and faded by.
struct Window::PaintContext {
    Point offset;
    Bounds mask;
    Bounds scene_mask;
    float opacity = 1;
    uint32_t layer = 0;
    friend bool operator==(const PaintContext&, const PaintContext&) = default;
};

// What a cached view kept from the frame that last rendered it.
struct Window::ViewCache {
    AnyElement element;
    LayoutTree layout;  // the element's nodes; its root fills `bounds`
    uint64_t entity = 0;
    uint64_t stamp = 0;  // the App's global changes at the render
    Bounds bounds;
    TextStyle text_style;  // in force around the view
    // Hover slots its id-less hover-styled divs took, from the first.
    size_t slot_start = 0;
    size_t slot_count = 0;
    std::vector<uint64_t> states;  // element state used by its render and layout
    std::vector<uint64_t> views;   // entities it read or observed: a notify of one renders it again
    // False when its frame left something that painting it again would not
    // redo (an element deferred to later in the frame, a callback after the
    // frame, layout nodes added in prepaint).
    bool reusable = false;
    uint64_t last_frame = 0;
    // What its last prepaint and paint added to the lists of the pass they
    // ran in (`recorded`, zero while no whole record is kept), replayed by the
    // next frame while the view stays as it was.
    uint64_t recorded = 0;
    uint64_t prepainted = 0;  // the pass its prepaint was recorded or replayed in
    uint64_t replaying = 0;   // the pass whose prepaint replayed it, so paint replays too
    FrameMark prepaint_from, prepaint_to, paint_from, paint_to;
    PaintContext prepaint_context, paint_context;
    size_t slots = 0;              // the hover slots its layout and prepaint took, inner views' too
    std::vector<uint64_t> nested;  // the places of the cached views inside it
};

void Window::refresh() {
    invalidated_ = true;
    request_draw();
}

void Window::request_animation_frame() {
    if (!drawing_) {
        refresh();
    } else if (!cached_scope_.empty()) {
        // The view itself, not the views that read its entity.
        animated_.insert(cached_scope_.back());
        request_draw();
    } else {
        request_draw();
    }
}

void Window::refresh_view(uint64_t entity) {
    notified_.insert(entity);
    request_draw();
}

void Window::request_draw() {
    const bool was = dirty_;
    dirty_ = true;
    if (!was && !drawing_ && platform_window_) platform_window_->request_frame();
}

void Window::attach(std::unique_ptr<PlatformWindow> pw) {
    platform_window_ = std::move(pw);
    PlatformWindow& p = *platform_window_;
    viewport_ = p.content_size();
    scale_factor_ = p.scale_factor();
    active_ = p.is_active();
    p.on_request_frame([this] {
        // Asked while nothing changed (the window was exposed, a compositor came
        // or went, the base colour changed), the window shows its last scene again.
        const bool fresh = dirty_;
        if (fresh) {
            const auto start = std::chrono::steady_clock::now();
            draw();
            const auto took =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            log::trace(kWindowLog, "window: frame {} painted, {} primitives, {} of {} cached views replayed, in {} µs",
                       frame_count_, scene_.size(), replayed_, view_caches_.size(), took.count());
            if (frame_count_ == 1) start::mark("first scene");
        } else if (frame_count_ == 0) {
            return;
        }
        if (auto r = platform_window_->draw(scene_); !r) {
            log::error(kWindowLog, "window: drawing failed: {}", r.error().alternate());
        } else if (fresh && frame_count_ == 1) {
            start::mark("first frame");
            // Start-up time is measured to this line (bench/app_throughput.sh).
            log::debug(kWindowLog, "window: first frame drawn at {} by {}", viewport_.width, viewport_.height);
        } else {
            log::trace(kWindowLog, "window: frame {} shown", frame_count_);
        }
        platform_window_->set_cursor(hover_->cursor());
        if (dirty_) platform_window_->request_frame();  // animations ask for the next one
    });
    p.on_input([this](const PlatformInput& input) { return dispatch_input(input); });
    p.on_resize([this](Size size, float scale) { resize(size, scale); });
    p.on_active_status_change([this](bool active) { set_active(active); });
    p.on_should_close([this] { return in_update(*host_, [&](App& a) { return should_close(a); }); });
    p.on_close([this] {
        if (id_.value != 0) host_->remove_window(id_);
    });
    refresh();
    platform_window_->request_frame();
}

Window::Window(WindowHost& host, WindowConfig options)
    : host_(&host),
      text_system_(std::move(options.text_system)),
      viewport_(options.size),
      scale_factor_(options.scale_factor),
      rem_size_(options.rem_size),
      scene_(options.size, options.scale_factor),
      hover_(std::make_unique<Hover>()),
      focus_(std::make_unique<FocusOrder>(host, *this)),
      keys_(std::make_unique<KeyDispatch>(host, *this, flow_, *focus_)),
      drags_(std::make_unique<Drags>([this] { refresh(); })),
      tooltips_(std::make_unique<Tooltips>(host.foreground_executor(), [this] { refresh(); })) {}

Window::~Window() = default;

App& Window::app() const { return host_->app(); }

const Clock& Window::clock() const { return host_->foreground_executor().clock(); }

void Window::resize(Size size, float scale_factor) {
    viewport_ = size;
    scale_factor_ = scale_factor;
    refresh();
}

// ---- frames -------------------------------------------------------------

LayoutId Window::request_layout(const LayoutStyle& style, std::span<const LayoutId> children) {
    return layout_tree_->add(style, children);
}

LayoutId Window::request_measured_layout(const LayoutStyle& style, MeasureFn measure) {
    return layout_tree_->add_measured(style, std::move(measure));
}

Bounds Window::layout_bounds(LayoutId id) const {
    return {layout_tree_->absolute_origin(id) + offsets_.back(), layout_tree_->layout(id).bounds.size};
}

GlobalElementId Window::global_id(const ElementId& id) const {
    return {mix_hash(id_stack_.empty() ? 0 : id_stack_.back(), id.hash())};
}

void stop_propagation(Window& window) { window.stop_propagation(); }
void prevent_default(Window& window) { window.prevent_default(); }
bool default_prevented(const Window& window) { return window.default_prevented(); }
void request_animation_frame(Window& window) { window.request_animation_frame(); }
float rem_size(const Window& window) { return window.rem_size(); }
Size viewport_size(const Window& window) { return window.viewport_size(); }
WindowId window_id(const Window& window) { return window.id(); }

namespace detail {

std::any& element_state_slot(Window& window, GlobalElementId id, std::type_index type) {
    const uint64_t key = mix_hash(id.value, type.hash_code());
    Window::StateSlot& slot = window.states_[key];
    slot.last_frame = window.frame_count_;
    if (window.state_log_) window.state_log_->push_back(key);
    if (window.drawing_) window.next_.states.push_back(key);
    return slot.value;
}

}  // namespace detail

GlobalElementId global_id(const Window& window, const ElementId& id) { return window.global_id(id); }

Window::StateNote::StateNote(Window& window, std::vector<uint64_t>& used)
    : window_(window), used_(used), outer_(std::exchange(window.state_log_, &used)) {}

Window::StateNote::~StateNote() {
    window_.state_log_ = outer_;
    if (outer_) outer_->insert(outer_->end(), used_.begin(), used_.end());
}

void Window::keep_states(const std::vector<uint64_t>& used) {
    for (uint64_t key : used) {
        auto it = states_.find(key);
        if (it == states_.end()) continue;
        it->second.last_frame = frame_count_;
        if (state_log_) state_log_->push_back(key);
        // A frame that replays this one keeps them too.
        if (drawing_) next_.states.push_back(key);
    }
}

std::optional<GlobalElementId> Window::current_global_id() const {
    if (id_stack_.empty()) return std::nullopt;
    return GlobalElementId{id_stack_.back()};
}

void Window::defer_laid_out(AnyElement element, uint32_t priority) {
    deferred_.push_back({std::move(element), offsets_.back(), priority, current_global_id(), text_styles_.back(),
                         scene_.opacity(), layout_tree_});
}

void Window::draw() {
    drawing_ = true;
    dirty_ = false;
    ++frame_count_;
    // What asks for frames from now on is for the next one.
    frame_invalidated_ = std::exchange(invalidated_, false);
    frame_notified_ = std::exchange(notified_, {});
    frame_animated_ = std::exchange(animated_, {});
    scene_.keep_last();
    const size_t after_frame_before = after_frame_.size();
    draw_pass();
    if (relayout_) {
        // A hover that changes sizes was found only in paint: lay out again with
        // what paint saw. Once: a style that moves its element out from under
        // the pointer would otherwise never settle.
        after_frame_.resize(after_frame_before);
        frame_invalidated_ = true;
        draw_pass();
    }
    std::swap(rendered_, next_);
    shown_pass_ = pass_;
    hover_->present();
    focus_->present();
    keys_->present();
    tooltips_->present();
    drawing_ = false;
    finish_frame();
}

void Window::draw_pass() {
    ++pass_;
    replayed_ = 0;
    relayout_ = false;
    nested_slots_ = 0;
    nested_log_ = nullptr;
    scene_.reset(viewport_, scale_factor_);
    layout_.clear();
    layout_tree_ = &layout_;
    state_log_ = view_log_ = nullptr;
    next_ = {};
    hover_->begin_pass();
    focus_->begin_pass();
    keys_->begin_pass();
    tooltips_->begin_pass();
    deferred_.clear();
    id_stack_.clear();
    text_styles_.assign(1, TextStyle{});
    masks_.assign(1, Bounds{{0, 0}, viewport_});
    offsets_.assign(1, Point{});

    AnyElement root;
    in_update(*host_, [&](App& a) {
        auto build = [&] {
            if (root_render_) root = root_render_(*this, a);
            if (!root) return;
            root.layout_as_root({AvailableSpace::definite(viewport_.width), AvailableSpace::definite(viewport_.height)},
                                {0, 0}, *this, a);
            paint_deferred_prepaint(a);
        };
        root_reading_ ? root_reading_(build) : build();
        if (!root) return;
        hover_->begin_paint();
        root.paint(*this, a);
        paint_deferred(a);
        hover_->end_paint();
    });
    tooltips_->painted(*hover_);
    if (drags_->active()) in_update(*host_, [&](App& a) { drags_->paint(*this, a); });
    if (tooltips_->showing())
        in_update(*host_, [&](App& a) { tooltips_->paint(*this, a, hover_->pointer(), viewport_); });
    keys_->end_node();
    hover_->end_pass();
}

void Window::paint_deferred_prepaint(App& app) {
    // Deferred elements may defer more; each round takes what the last one added.
    std::stable_sort(deferred_.begin(), deferred_.end(),
                     [](const Deferred& a, const Deferred& b) { return a.priority < b.priority; });
    for (size_t i = 0; i < deferred_.size(); ++i) {
        Deferred& d = deferred_[i];
        std::vector<uint64_t> saved = id_stack_;
        id_stack_.clear();
        if (d.scope) id_stack_.push_back(d.scope->value);
        AnyElement el = std::move(d.element);
        const Point origin = d.origin;
        text_styles_.push_back(d.text_style);
        layout_tree_ = d.tree;
        with_element_offset(origin, [&] { el.prepaint(*this, app); });
        layout_tree_ = &layout_;
        text_styles_.pop_back();
        deferred_[i].element = std::move(el);
        id_stack_ = std::move(saved);
    }
}

void Window::paint_deferred(App& app) {
    for (Deferred& d : deferred_) {
        std::vector<uint64_t> saved = id_stack_;
        id_stack_.clear();
        if (d.scope) id_stack_.push_back(d.scope->value);
        scene_.push_layer();
        text_styles_.push_back(d.text_style);
        layout_tree_ = d.tree;
        with_opacity(d.opacity, [&] { d.element.paint(*this, app); });
        layout_tree_ = &layout_;
        text_styles_.pop_back();
        scene_.pop_layer();
        id_stack_ = std::move(saved);
    }
}

void Window::finish_frame() {
    // Element state lives while its element renders.
    std::erase_if(states_, [&](const auto& kv) { return kv.second.last_frame != frame_count_; });
    std::erase_if(view_observers_, [&](const auto& kv) { return kv.second.last_frame != frame_count_; });
    std::erase_if(view_caches_, [&](const auto& kv) { return kv.second->last_frame != frame_count_; });
    std::erase_if(cached_layouts_, [&](const auto& kv) {
        return std::none_of(view_caches_.begin(), view_caches_.end(),
                            [&](const auto& c) { return c.second->entity == kv.first; });
    });

    auto callbacks = std::move(after_frame_);
    after_frame_.clear();
    for (auto& f : callbacks) in_update(*host_, [&](App& a) { f(*this, a); });

    focus_->after_frame();
    follow_focused_input();
}

void Window::follow_focused_input() {
    if (!platform_window_) return;
    std::shared_ptr<PlatformInputHandler> handler = focus_->input_handler();
    if (handler != platform_window_->input_handler()) platform_window_->set_input_handler(std::move(handler));
}

void Window::observe_view(uint64_t entity, const std::function<Subscription(App&)>& subscribe) {
    auto it = view_observers_.find(entity);
    if (it == view_observers_.end())
        it = view_observers_.emplace(entity, ViewObserver{subscribe(host_->app()), 0}).first;
    it->second.last_frame = frame_count_;
    if (view_log_) view_log_->push_back(entity);
}

// ---- cached views ------------------------------------------------------------

namespace {
// Swaps a value for the length of a scope.
template <class T>
struct Swap {
    T& at;
    T was;
    Swap(T& a, T now) : at(a), was(std::exchange(a, now)) {}
    ~Swap() { at = was; }
    Swap(const Swap&) = delete;
    Swap& operator=(const Swap&) = delete;
};

// Marks the length of a scope as inside the cached view of `entity`.
struct InView {
    std::vector<uint64_t>& scope;
    InView(std::vector<uint64_t>& s, uint64_t entity) : scope(s) { scope.push_back(entity); }
    ~InView() { scope.pop_back(); }
    InView(const InView&) = delete;
    InView& operator=(const InView&) = delete;
};

void sort_unique(std::vector<uint64_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}
}  // namespace

void Window::prepaint_cached_view(uint64_t entity, uint64_t stamp, Bounds bounds, const CachedRender& render,
                                  const Reading& reading, App& app) {
    const std::optional<GlobalElementId> place = current_global_id();
    if (!place) return;  // a view element always scopes its id
    // What this view uses is its own: a view around it is kept or laid out
    // again for what it uses itself, and for whether this one was kept.
    Swap<std::vector<uint64_t>*> outer_views(view_log_, nullptr);
    std::unique_ptr<ViewCache>& slot = view_caches_[place->value];
    if (!slot) slot = std::make_unique<ViewCache>();
    ViewCache& c = *slot;
    c.last_frame = frame_count_;
    if (nested_log_) nested_log_->push_back(place->value);
    // The hover slots this view and the views inside it take, for the view around it.
    const size_t slots_before = hover_->slot_count();
    const size_t outer_nested = std::exchange(nested_slots_, 0);
    auto hand_slots_out = [&] { nested_slots_ = outer_nested + (hover_->slot_count() - slots_before); };
    const bool reused = cache_holds(c, entity, stamp, bounds);
    if (reused && can_replay(c)) {
        reuse_cached(c);
        replay_prepaint(c);
        return hand_slots_out();
    }
    c.recorded = 0;
    if (reused) {
        reuse_cached(c);
    } else {
        c.entity = entity;
        c.stamp = stamp;
        ++cached_layouts_[entity];
        lay_out_cached(c, bounds, render, reading, app);
    }
    if (!c.element) return hand_slots_out();
    const size_t deferred = deferred_.size();
    const size_t nodes = c.layout.size();
    c.nested.clear();
    c.prepaint_context = paint_context();
    c.prepaint_from = frame_mark();
    {
        Swap<LayoutTree*> tree(layout_tree_, &c.layout);
        Swap<std::vector<uint64_t>*> nested(nested_log_, &c.nested);
        Swap<std::vector<uint64_t>*> views(view_log_, &c.views);
        InView in(cached_scope_, c.entity);
        // A uniform list makes its rows here, and what they read is the view's too.
        reading([&] { c.element.prepaint(*this, app); });
    }
    sort_unique(c.views);
    c.prepaint_to = frame_mark();
    c.prepainted = pass_;
    c.slots = hover_->slot_count() - slots_before;
    if (nested_log_) nested_log_->insert(nested_log_->end(), c.nested.begin(), c.nested.end());
    // A deferred child was moved out of its element: such a view is laid out
    // anew each frame. Nodes that prepaint adds after a layout (the rows a
    // uniform list makes) stay with it; a kept view that adds more would pile
    // them up, so it is laid out anew in the next frame.
    if (deferred_.size() != deferred || (reused && c.layout.size() != nodes)) c.reusable = false;
    // The hover slots of what prepaint laid out (not those of the cached views
    // inside, which skip their own) belong to the view too: a frame that keeps
    // it skips them all, so that the views after it keep their slots.
    if (!reused) c.slot_count = hover_->slot_count() - c.slot_start - nested_slots_;
    hand_slots_out();
}

void Window::paint_cached_view(App& app) {
    const std::optional<GlobalElementId> place = current_global_id();
    if (!place) return;
    auto it = view_caches_.find(place->value);
    if (it == view_caches_.end() || !it->second->element) return;
    ViewCache& c = *it->second;
    if (c.replaying == pass_) {
        if (!hover_->hover_changed_in(c.prepaint_from.hover, c.prepaint_to.hover) && !hover_->in_group() &&
            c.paint_context == paint_context()) {
            const FrameMark from = frame_mark();
            replay_marks(c.paint_from, c.paint_to);
            hover_->replay_slots(c.slot_start, c.slots);
            c.paint_from = from;
            c.paint_to = frame_mark();
            c.recorded = pass_;
            ++replayed_;
            return;
        }
        // Painted with what was hovered then, or somewhere else: it is painted
        // anew, and the frame laid out again with what this paint finds.
        request_relayout();
    }
    c.paint_context = paint_context();
    c.paint_from = frame_mark();
    {
        Swap<LayoutTree*> tree(layout_tree_, &c.layout);
        InView in(cached_scope_, c.entity);
        c.element.paint(*this, app);
    }
    c.paint_to = frame_mark();
    // A record is whole when prepaint and paint ran in this pass and added to
    // nothing that is not replayed.
    auto adds_none = [](const FrameMark& from, const FrameMark& to) {
        return from.after_frame == to.after_frame && from.deferred == to.deferred;
    };
    const bool whole =
        c.prepainted == pass_ && adds_none(c.prepaint_from, c.prepaint_to) && adds_none(c.paint_from, c.paint_to);
    c.recorded = whole ? pass_ : 0;
}

Window::FrameMark Window::frame_mark() const {
    return {scene_.size(),
            next_.mouse_listeners.size(),
            next_.accessibility.size(),
            next_.states.size(),
            keys_->mark(),
            tooltips_->mark(),
            hover_->mark(),
            focus_->mark(),
            after_frame_.size(),
            deferred_.size()};
}

void Window::replay_marks(const FrameMark& from, const FrameMark& to) {
    scene_.replay(from.scene, to.scene);
    replay_range(rendered_.mouse_listeners, next_.mouse_listeners, from.mouse, to.mouse);
    replay_range(rendered_.accessibility, next_.accessibility, from.accessibility, to.accessibility);
    const size_t states = next_.states.size();
    replay_range(rendered_.states, next_.states, from.states, to.states);
    for (size_t i = states; i < next_.states.size(); ++i) {
        if (auto it = states_.find(next_.states[i]); it != states_.end()) it->second.last_frame = frame_count_;
    }
    keys_->replay(from.keys, to.keys);
    tooltips_->replay(from.tooltips, to.tooltips);
    hover_->replay(from.hover, to.hover);
    focus_->replay(from.focus, to.focus);
}

Window::PaintContext Window::paint_context() const {
    return {offsets_.back(), masks_.back(), scene_.content_mask().bounds, scene_.opacity(), scene_.layer()};
}

bool Window::can_replay(const ViewCache& c) const {
    return c.recorded != 0 && c.recorded == shown_pass_ && !hover_->in_group() &&
           c.prepaint_context == paint_context() && !nested_changed(c);
}

bool Window::notified(const ViewCache& c) const {
    if (frame_animated_.contains(c.entity)) return true;
    if (frame_notified_.empty()) return false;
    return std::any_of(c.views.begin(), c.views.end(), [&](uint64_t id) { return frame_notified_.contains(id); });
}

bool Window::nested_changed(const ViewCache& c) const {
    // A view kept with its layout keeps the places and bounds of the views
    // inside it, so what is left to change is whether they are kept too.
    return std::any_of(c.nested.begin(), c.nested.end(), [&](uint64_t key) {
        auto it = view_caches_.find(key);
        return it == view_caches_.end() || !it->second->reusable || notified(*it->second);
    });
}

void Window::replay_prepaint(ViewCache& c) {
    const FrameMark from = frame_mark();
    replay_marks(c.prepaint_from, c.prepaint_to);
    c.prepaint_from = from;
    c.prepaint_to = frame_mark();
    // reuse_cached skipped the view's own slots; these are those of what its
    // prepaint laid out and of the views inside it.
    hover_->skip_slots(c.slots - c.slot_count);
    // The views inside were replayed with it: they live on, but what they
    // recorded is no longer where it was.
    for (uint64_t key : c.nested) {
        auto it = view_caches_.find(key);
        if (it == view_caches_.end()) continue;
        it->second->last_frame = frame_count_;
        it->second->recorded = 0;
        touch_cached(*it->second);
    }
    if (nested_log_) nested_log_->insert(nested_log_->end(), c.nested.begin(), c.nested.end());
    c.recorded = 0;
    c.prepainted = c.replaying = pass_;
}

uint64_t Window::cached_view_layouts(uint64_t entity) const {
    auto it = cached_layouts_.find(entity);
    return it == cached_layouts_.end() ? 0 : it->second;
}

bool Window::cache_holds(const ViewCache& c, uint64_t entity, uint64_t stamp, Bounds bounds) const {
    if (frame_invalidated_ || !c.reusable || !c.element) return false;
    if (c.entity != entity || c.stamp != stamp || c.bounds != bounds) return false;
    if (c.slot_start != hover_->slot_count() || !(c.text_style == text_styles_.back())) return false;
    return !notified(c);
}

void Window::lay_out_cached(ViewCache& c, Bounds bounds, const CachedRender& render, const Reading& reading, App& app) {
    c.bounds = bounds;
    c.text_style = text_styles_.back();
    c.slot_start = hover_->slot_count();
    c.states.clear();
    c.views.clear();
    c.element = {};
    c.layout.clear();
    const size_t after_frame = after_frame_.size();
    {
        Swap<std::vector<uint64_t>*> states(state_log_, &c.states);
        Swap<std::vector<uint64_t>*> views(view_log_, &c.views);
        Swap<LayoutTree*> tree(layout_tree_, &c.layout);
        InView in(cached_scope_, c.entity);
        reading([&] {
            c.element = render(app);
            if (c.element) c.element.request_layout(*this, app);
        });
        // The tree's positions are before the scroll offsets in force; layout
        // bounds add them back.
        if (c.element)
            c.layout.compute(
                c.element.layout_id(),
                {AvailableSpace::definite(bounds.size.width), AvailableSpace::definite(bounds.size.height)}, rem_size_,
                bounds.origin - offsets_.back());
    }
    c.slot_count = hover_->slot_count() - c.slot_start;
    sort_unique(c.states);
    sort_unique(c.views);
    // A view laid out inside another's render belongs to what that one uses too.
    if (state_log_) state_log_->insert(state_log_->end(), c.states.begin(), c.states.end());
    c.reusable = after_frame_.size() == after_frame;
}

void Window::touch_cached(const ViewCache& c) {
    // Element state and observations live while something uses them each frame.
    for (uint64_t key : c.states) {
        if (auto it = states_.find(key); it != states_.end()) it->second.last_frame = frame_count_;
    }
    for (uint64_t id : c.views) {
        if (auto it = view_observers_.find(id); it != view_observers_.end()) it->second.last_frame = frame_count_;
    }
}

void Window::reuse_cached(const ViewCache& c) {
    touch_cached(c);
    hover_->skip_slots(c.slot_count);
    if (state_log_) state_log_->insert(state_log_->end(), c.states.begin(), c.states.end());
}

// ---- hit testing -----------------------------------------------------------

Hitbox Window::insert_hitbox(Bounds bounds, HitboxBehavior behavior) {
    return hover_->insert(bounds.intersect(masks_.back()), behavior);
}

void Window::move_pointer(Point position) {
    if (hover_->move_pointer(position)) refresh();
}

void Window::set_focus_handle(const FocusHandle& handle, HitboxId hitbox, Bounds bounds) {
    keys_->set_focus(handle.id());
    focus_->track(handle, hitbox, bounds);
}

// ---- input -------------------------------------------------------------------

bool Window::dispatch_input(const PlatformInput& input) {
    flow_ = {};
    bool handled = false;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, KeyDownEvent> || std::is_same_v<E, KeyUpEvent>) {
                modifiers_ = e.keystroke.modifiers;
                handled = keys_->dispatch_key(input);
            } else if constexpr (std::is_same_v<E, ModifiersChangedEvent>) {
                modifiers_ = e.modifiers;
                handled = dispatch_mouse(input);
            } else if constexpr (std::is_same_v<E, MouseExitEvent>) {
                move_pointer(Hover::kOutside);
                tooltips_->pointer_moved(*hover_);
                handled = dispatch_mouse(input);
            } else if constexpr (std::is_same_v<E, FileDropEvent>) {
                move_pointer(e.position);
                handled = dispatch_mouse(input);
            } else {
                modifiers_ = e.modifiers;
                move_pointer(e.position);
                if constexpr (std::is_same_v<E, MouseDownEvent>) {
                    tooltips_->pressed();
                } else if constexpr (std::is_same_v<E, ScrollWheelEvent>) {
                    tooltips_->scrolled();
                    // Even when the wheel moves nothing: the tooltip goes, and the
                    // frame names what lies under the pointer. Nothing else changed.
                    request_draw();
                } else {
                    tooltips_->pointer_moved(*hover_);
                }
                if constexpr (std::is_same_v<E, MouseMoveEvent>) {
                    if (drags_->move(e.position)) refresh();
                }
                handled = dispatch_mouse(input);
                if constexpr (std::is_same_v<E, MouseDownEvent>) {
                    // A press moves focus to the element under it, unless a listener
                    // prevented the default.
                    if (!flow_.default_prevented) {
                        if (auto target = focus_->under_pointer(*hover_)) focus_->focus(*target);
                    }
                }
                if constexpr (std::is_same_v<E, MouseUpEvent>) {
                    if (drags_->end()) refresh();
                }
            }
        },
        input);
    return handled;
}

bool Window::dispatch_mouse(const PlatformInput& input) {
    auto listeners = rendered_.mouse_listeners;  // listeners may re-render
    return in_update(*host_, [&](App& a) {
        for (auto& l : listeners) {
            l(input, DispatchPhase::Capture, *this, a);
            if (!flow_.propagate) return true;
        }
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
            (*it)(input, DispatchPhase::Bubble, *this, a);
            if (!flow_.propagate) return true;
        }
        return false;
    });
}

}  // namespace ui

#include "ui/element/window.h"

#include <algorithm>

#include "ui/base/executor.h"
#include "ui/base/log.h"
#include "ui/keys/keymap.h"

namespace ui {

namespace {
constexpr std::string_view kLog = "ui::window";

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

void Window::Frame::clear() {
    hitboxes.clear();
    mouse_listeners.clear();
    dispatch.clear();
    focusable.clear();
    tab_stops.clear();
    cursors.clear();
    tooltips.clear();
    input_handlers.clear();
    accessibility.clear();
}

void Window::refresh() {
    const bool was = dirty_;
    dirty_ = true;
    if (!was && !drawing_ && platform_window_) platform_window_->request_frame();
}

void Window::handle_input(const FocusHandle& handle, std::shared_ptr<PlatformInputHandler> handler) {
    next_.input_handlers.push_back({handle.id(), std::move(handler)});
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
            draw();
            log::trace(kLog, "window: frame {} painted, {} primitives", frame_count_, scene_.size());
        } else if (frame_count_ == 0) {
            return;
        }
        if (auto r = platform_window_->draw(scene_); !r) {
            log::error(kLog, "window: drawing failed: {}", r.error().alternate());
        } else if (fresh && frame_count_ == 1) {
            // Start-up time is measured to this line (bench/app_throughput.sh).
            log::debug(kLog, "window: first frame drawn at {} by {}", viewport_.width, viewport_.height);
        } else {
            log::trace(kLog, "window: frame {} shown", frame_count_);
        }
        platform_window_->set_cursor(cursor_);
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
      scene_(options.size, options.scale_factor) {}

Window::~Window() { *alive_ = false; }

const Clock& Window::clock() const { return host_->foreground_executor().clock(); }

void Window::resize(Size size, float scale_factor) {
    viewport_ = size;
    scale_factor_ = scale_factor;
    refresh();
}

// ---- frames -------------------------------------------------------------

LayoutId Window::request_layout(const LayoutStyle& style, std::span<const LayoutId> children) {
    return layout_.add(style, children);
}

LayoutId Window::request_measured_layout(const LayoutStyle& style, MeasureFn measure) {
    return layout_.add_measured(style, std::move(measure));
}

Bounds Window::layout_bounds(LayoutId id) const {
    return {layout_.absolute_origin(id) + offsets_.back(), layout_.layout(id).bounds.size};
}

GlobalElementId Window::global_id(const ElementId& id) const {
    return {mix_hash(id_stack_.empty() ? 0 : id_stack_.back(), id.hash())};
}

std::optional<GlobalElementId> Window::current_global_id() const {
    if (id_stack_.empty()) return std::nullopt;
    return GlobalElementId{id_stack_.back()};
}

void Window::defer_draw(AnyElement element, Point origin, uint32_t priority) {
    deferred_.push_back({std::move(element), origin, priority, deferred_.size(), current_global_id(), false,
                         text_styles_.back(), scene_.opacity()});
}

void Window::defer_laid_out(AnyElement element, uint32_t priority) {
    deferred_.push_back({std::move(element), offsets_.back(), priority, deferred_.size(), current_global_id(), true,
                         text_styles_.back(), scene_.opacity()});
}

void Window::draw() {
    drawing_ = true;
    dirty_ = false;
    ++frame_count_;
    const size_t after_frame_before = after_frame_.size();
    draw_pass();
    if (relayout_) {
        // A hover that changes sizes was found only in paint: lay out again with
        // what paint saw. Once: a style that moves its element out from under
        // the pointer would otherwise never settle.
        after_frame_.resize(after_frame_before);
        draw_pass();
    }
    std::swap(rendered_, next_);
    drawing_ = false;
    finish_frame();
}

void Window::set_hover_in_slot(size_t slot, bool hovered) {
    if (painting_hover_.size() <= slot) painting_hover_.resize(slot + 1, false);
    painting_hover_[slot] = hovered;
}

void Window::draw_pass() {
    relayout_ = false;
    hover_slot_count_ = 0;
    painting_hover_.clear();
    painting_groups_.clear();
    scene_.reset(viewport_, scale_factor_);
    layout_.clear();
    next_.clear();
    deferred_.clear();
    groups_.clear();
    id_stack_.clear();
    text_styles_.assign(1, TextStyle{});
    masks_.assign(1, Bounds{{0, 0}, viewport_});
    offsets_.assign(1, Point{});
    dispatch_stack_.clear();
    begin_dispatch_node();  // the root node: actions reach it when nothing is focused

    AnyElement root;
    if (root_render_) root = in_update(*host_, [&](App& a) { return root_render_(*this, a); });
    if (root) {
        in_update(*host_, [&](App& a) {
            root.layout_as_root({AvailableSpace::definite(viewport_.width), AvailableSpace::definite(viewport_.height)},
                                {0, 0}, *this, a);
            paint_deferred_prepaint(a);
            // Hover during paint is that of the frame being painted.
            hovered_ = hit_test(next_, mouse_position_);
            painting_ = true;
            root.paint(*this, a);
            paint_deferred(a);
            painting_ = false;
        });
    }
    if (drag_ && drag_->view) {
        in_update(*host_, [&](App& a) {
            AnyElement ghost = drag_->view(*this, a);
            if (!ghost) return;
            scene_.push_layer();
            ghost.layout_as_root({AvailableSpace::max_content(), AvailableSpace::max_content()},
                                 drag_->position - drag_->cursor_offset, *this, a);
            ghost.paint(*this, a);
            scene_.pop_layer();
        });
    }
    if (tooltip_shown_ && tooltip_owner_) {
        for (auto& t : next_.tooltips) {
            if (!(t.owner == *tooltip_owner_)) continue;
            in_update(*host_, [&](App& a) {
                AnyElement tip = t.build(*this, a);
                if (!tip) return;
                scene_.push_layer();
                tip.layout_as_root({AvailableSpace::max_content(), AvailableSpace::max_content()}, {0, 0}, *this, a);
                // Keep the tooltip inside the window: below-right of the pointer, moved in.
                Bounds b = tip.bounds();
                Point at = mouse_position_;
                at.x = std::clamp(at.x, 0.0f, std::max(0.0f, viewport_.width - b.size.width));
                at.y = std::clamp(at.y, 0.0f, std::max(0.0f, viewport_.height - b.size.height));
                tip = t.build(*this, a);
                tip.layout_as_root({AvailableSpace::max_content(), AvailableSpace::max_content()}, at, *this, a);
                tip.paint(*this, a);
                scene_.pop_layer();
            });
            break;
        }
    }
    end_dispatch_node();
    painted_hover_ = painting_hover_;
    painted_groups_ = painting_groups_;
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
        const bool laid_out = d.laid_out;
        const Point origin = d.origin;
        text_styles_.push_back(d.text_style);
        if (laid_out) {
            with_element_offset(origin, [&] { el.prepaint(*this, app); });
        } else {
            el.layout_as_root({AvailableSpace::definite(viewport_.width), AvailableSpace::definite(viewport_.height)},
                              origin, *this, app);
        }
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
        with_opacity(d.opacity, [&] { d.element.paint(*this, app); });
        text_styles_.pop_back();
        scene_.pop_layer();
        id_stack_ = std::move(saved);
    }
}

void Window::finish_frame() {
    // Element state lives while its element renders.
    std::erase_if(states_, [&](const auto& kv) { return kv.second.last_frame != frame_count_; });
    std::erase_if(view_observers_, [&](const auto& kv) { return kv.second.last_frame != frame_count_; });

    // Cursor: the topmost hovered hitbox that asked for one.
    cursor_ = CursorStyle::Arrow;
    for (auto it = rendered_.cursors.rbegin(); it != rendered_.cursors.rend(); ++it) {
        if (is_hovered(it->first)) {
            cursor_ = it->second;
            break;
        }
    }

    auto callbacks = std::move(after_frame_);
    after_frame_.clear();
    for (auto& f : callbacks) in_update(*host_, [&](App& a) { f(*this, a); });

    // The focused element left the tree.
    if (focused_) {
        bool present = std::any_of(rendered_.dispatch.begin(), rendered_.dispatch.end(),
                                   [&](const DispatchNode& n) { return n.focus == focused_; });
        if (!present) {
            log::debug(kLog, "window: the focused element left the tree");
            focused_.reset();
            focused_handle_.reset();
            auto listeners = focus_lost_listeners_;
            for (auto& [id, f] : listeners) in_update(*host_, [&](App& a) { f(*this, a); });
        }
    }
    deliver_focus_changes();

    if (platform_window_) {
        std::shared_ptr<PlatformInputHandler> handler;
        for (auto& [id, h] : rendered_.input_handlers) {
            if (focused_ && id == *focused_) handler = h;
        }
        if (handler != platform_window_->input_handler()) platform_window_->set_input_handler(std::move(handler));
    }
}

void Window::deliver_focus_changes() {
    if (last_frame_focused_ == focused_) return;
    std::optional<FocusId> was = last_frame_focused_;
    last_frame_focused_ = focused_;
    auto listeners = focus_listeners_;
    // What lost focus hears first, then what gained it.
    for (bool in : {false, true}) {
        for (auto& [id, l] : listeners) {
            if (l.in != in) continue;
            bool fire = l.in ? (focused_ && l.focus == *focused_) : (was && l.focus == *was);
            if (fire) in_update(*host_, [&](App& a) { l.f(*this, a); });
        }
    }
}

void Window::observe_view(uint64_t entity, const std::function<Subscription(App&)>& subscribe) {
    auto it = view_observers_.find(entity);
    if (it == view_observers_.end())
        it = view_observers_.emplace(entity, ViewObserver{subscribe(host_->app()), 0}).first;
    it->second.last_frame = frame_count_;
}

// ---- hit testing -----------------------------------------------------------

Hitbox Window::insert_hitbox(Bounds bounds, HitboxBehavior behavior) {
    Hitbox h{{static_cast<uint32_t>(next_.hitboxes.size())}, bounds.intersect(masks_.back()), behavior};
    next_.hitboxes.push_back(h);
    return h;
}

std::vector<HitboxId> Window::hit_test(const Frame& frame, Point p) const {
    std::vector<HitboxId> out;
    for (auto it = frame.hitboxes.rbegin(); it != frame.hitboxes.rend(); ++it) {
        if (!it->bounds.contains(p)) continue;
        out.push_back(it->id);
        if (it->behavior == HitboxBehavior::BlockMouse) break;
    }
    return out;
}

bool Window::is_hovered(HitboxId id) const { return std::find(hovered_.begin(), hovered_.end(), id) != hovered_.end(); }

void Window::set_cursor_style(CursorStyle style, HitboxId hitbox) { next_.cursors.push_back({hitbox, style}); }

void Window::push_group(const std::string& name, HitboxId hitbox) {
    groups_[name].push_back(hitbox);
    if (painting_ && is_hovered(hitbox)) painting_groups_.insert(name);
}

void Window::pop_group(const std::string& name) {
    auto it = groups_.find(name);
    if (it != groups_.end() && !it->second.empty()) it->second.pop_back();
}

bool Window::is_group_hovered(const std::string& name) const {
    auto it = groups_.find(name);
    if (it == groups_.end() || it->second.empty()) return !painting_ && painted_groups_.contains(name);
    return is_hovered(it->second.back());
}

void Window::update_hover(bool from_move) {
    std::vector<HitboxId> now = hit_test(rendered_, mouse_position_);
    if (now != hovered_) {
        hovered_ = std::move(now);
        refresh();
    }
    (void)from_move;
}

// ---- dispatch tree -----------------------------------------------------------

void Window::begin_dispatch_node() {
    DispatchNode n;
    n.parent = dispatch_stack_.empty() ? -1 : dispatch_stack_.back();
    next_.dispatch.push_back(std::move(n));
    dispatch_stack_.push_back(static_cast<int32_t>(next_.dispatch.size() - 1));
}

void Window::end_dispatch_node() {
    if (!dispatch_stack_.empty()) dispatch_stack_.pop_back();
}

void Window::set_key_context(KeyContext context) {
    next_.dispatch[dispatch_stack_.back()].context = std::move(context);
}

void Window::set_focus_handle(const FocusHandle& handle, HitboxId hitbox) {
    next_.dispatch[dispatch_stack_.back()].focus = handle.id();
    if (hitbox.valid()) next_.focusable.push_back({hitbox, handle});
    if (handle.is_tab_stop()) next_.tab_stops.push_back(handle);
    if (focused_ && *focused_ == handle.id()) focused_handle_ = handle;
}

void Window::on_key_event(KeyListener listener) {
    next_.dispatch[dispatch_stack_.back()].key_listeners.push_back(std::move(listener));
}

void Window::on_action(ui::ActionListener listener) {
    next_.dispatch[dispatch_stack_.back()].action_listeners.push_back(std::move(listener));
}

void Window::on_keyboard_activate(std::function<void(Window&, App&)> activate) {
    next_.dispatch[dispatch_stack_.back()].activate = std::move(activate);
}

std::vector<int32_t> Window::focus_path(const Frame& frame) const {
    std::vector<int32_t> path;
    if (frame.dispatch.empty()) return path;
    // Without focus, keys and actions go to the root element (node 1; node 0 is the
    // window's own).
    int32_t at = frame.dispatch.size() > 1 ? 1 : 0;
    if (focused_) {
        for (size_t i = 0; i < frame.dispatch.size(); ++i) {
            if (frame.dispatch[i].focus == focused_) {
                at = static_cast<int32_t>(i);
                break;
            }
        }
    }
    for (int32_t i = at; i >= 0; i = frame.dispatch[i].parent) path.push_back(i);
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<KeyContext> Window::context_stack() const {
    std::vector<KeyContext> out;
    for (int32_t i : focus_path(rendered_)) {
        if (rendered_.dispatch[i].context) out.push_back(*rendered_.dispatch[i].context);
    }
    return out;
}

bool Window::dispatch_action(const Action& action) {
    std::vector<ui::DispatchNode> path;
    for (int32_t i : focus_path(rendered_)) {
        const DispatchNode& n = rendered_.dispatch[i];
        path.push_back({n.context, n.action_listeners});
    }
    bool handled = in_update(*host_, [&](App&) {
        return ui::dispatch_action(path, action, [&](const Action& act) { return host_->dispatch_app_action(act); });
    });
    return handled;
}

// ---- focus -----------------------------------------------------------------

std::optional<FocusHandle> Window::focused() const { return focused_ ? focused_handle_ : std::nullopt; }

void Window::focus(const FocusHandle& handle) {
    if (focused_ == handle.id()) return;
    focused_ = handle.id();
    focused_handle_ = handle;
    refresh();
    // Delivered once the current update is over, never inside it.
    if (!drawing_) {
        std::weak_ptr<bool> alive = alive_;
        host_->run_after_update([this, alive](App&) {
            if (alive.lock() && *alive.lock()) deliver_focus_changes();
        });
    }
}

void Window::blur() {
    if (!focused_) return;
    focused_.reset();
    focused_handle_.reset();
    refresh();
    std::weak_ptr<bool> alive = alive_;
    host_->run_after_update([this, alive](App&) {
        if (alive.lock() && *alive.lock()) deliver_focus_changes();
    });
}

bool Window::focus_contains(FocusId id) const {
    if (!focused_) return false;
    for (int32_t i : focus_path(rendered_)) {
        if (rendered_.dispatch[i].focus == id) return true;
    }
    return false;
}

namespace {
// Stops ordered by tab index, then tree order (stable).
std::vector<FocusHandle> tab_order(std::vector<FocusHandle> stops) {
    std::stable_sort(stops.begin(), stops.end(),
                     [](const FocusHandle& a, const FocusHandle& b) { return a.tab_index() < b.tab_index(); });
    return stops;
}
}  // namespace

void Window::focus_next() {
    auto stops = tab_order(rendered_.tab_stops);
    if (stops.empty()) return;
    size_t at = 0;
    if (focused_) {
        auto it = std::find_if(stops.begin(), stops.end(), [&](const FocusHandle& h) { return h.id() == *focused_; });
        if (it != stops.end()) at = static_cast<size_t>(it - stops.begin() + 1) % stops.size();
    }
    focus(stops[at]);
}

void Window::focus_prev() {
    auto stops = tab_order(rendered_.tab_stops);
    if (stops.empty()) return;
    size_t at = stops.size() - 1;
    if (focused_) {
        auto it = std::find_if(stops.begin(), stops.end(), [&](const FocusHandle& h) { return h.id() == *focused_; });
        if (it != stops.end()) at = (static_cast<size_t>(it - stops.begin()) + stops.size() - 1) % stops.size();
    }
    focus(stops[at]);
}

Subscription Window::on_focus_in(const FocusHandle& handle, std::function<void(Window&, App&)> f) {
    uint64_t id = ++next_listener_id_;
    focus_listeners_.push_back({id, {handle.id(), true, std::move(f)}});
    std::weak_ptr<bool> alive = alive_;
    return Subscription([this, alive, id] {
        if (auto a = alive.lock(); a && *a) std::erase_if(focus_listeners_, [&](auto& p) { return p.first == id; });
    });
}

Subscription Window::on_focus_out(const FocusHandle& handle, std::function<void(Window&, App&)> f) {
    uint64_t id = ++next_listener_id_;
    focus_listeners_.push_back({id, {handle.id(), false, std::move(f)}});
    std::weak_ptr<bool> alive = alive_;
    return Subscription([this, alive, id] {
        if (auto a = alive.lock(); a && *a) std::erase_if(focus_listeners_, [&](auto& p) { return p.first == id; });
    });
}

Subscription Window::on_focus_lost(std::function<void(Window&, App&)> f) {
    uint64_t id = ++next_listener_id_;
    focus_lost_listeners_.push_back({id, std::move(f)});
    std::weak_ptr<bool> alive = alive_;
    return Subscription([this, alive, id] {
        if (auto a = alive.lock(); a && *a)
            std::erase_if(focus_lost_listeners_, [&](auto& p) { return p.first == id; });
    });
}

// ---- drags and tooltips --------------------------------------------------------

void Window::start_drag(ActiveDrag drag) {
    drag_ = std::move(drag);
    refresh();
}

void Window::set_tooltip(HitboxId hitbox, GlobalElementId owner, std::function<AnyElement(Window&, App&)> build) {
    next_.tooltips.push_back({hitbox, owner, std::move(build)});
}

void Window::update_tooltip() {
    std::optional<GlobalElementId> owner;
    for (auto it = rendered_.tooltips.rbegin(); it != rendered_.tooltips.rend(); ++it) {
        if (is_hovered(it->hitbox)) {
            owner = it->owner;
            break;
        }
    }
    if (owner == tooltip_owner_) return;
    tooltip_owner_ = owner;
    if (tooltip_shown_) refresh();
    tooltip_shown_ = false;
    tooltip_timer_.reset();
    if (!owner) return;
    std::weak_ptr<bool> alive = alive_;
    GlobalElementId target = *owner;
    const ForegroundExecutor& executor = host_->foreground_executor();
    Task<void> timer = executor.timer(tooltip_delay);
    tooltip_timer_ = executor.spawn([this, alive, target, timer = std::move(timer)]() mutable -> Task<void> {
        co_await std::move(timer);
        if (auto a = alive.lock(); a && *a && tooltip_owner_ == target) {
            tooltip_shown_ = true;
            refresh();
        }
    });
}

// ---- input -------------------------------------------------------------------

bool Window::dispatch_input(const PlatformInput& input) {
    propagate_ = true;
    default_prevented_ = false;
    bool handled = false;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, KeyDownEvent> || std::is_same_v<E, KeyUpEvent>) {
                handled = dispatch_key(input);
            } else if constexpr (std::is_same_v<E, ModifiersChangedEvent>) {
                modifiers_ = e.modifiers;
                handled = dispatch_mouse(input);
            } else if constexpr (std::is_same_v<E, MouseExitEvent>) {
                mouse_position_ = {-1e9f, -1e9f};
                update_hover(true);
                update_tooltip();
                handled = dispatch_mouse(input);
            } else if constexpr (std::is_same_v<E, FileDropEvent>) {
                mouse_position_ = e.position;
                update_hover(true);
                handled = dispatch_mouse(input);
            } else {
                mouse_position_ = e.position;
                modifiers_ = e.modifiers;
                update_hover(true);
                if constexpr (std::is_same_v<E, MouseDownEvent>) {
                    // A press hides the tooltip until the pointer moves to another element.
                    if (tooltip_shown_) refresh();
                    tooltip_shown_ = false;
                    tooltip_timer_.reset();
                } else {
                    update_tooltip();
                }
                if constexpr (std::is_same_v<E, MouseMoveEvent>) {
                    if (drag_) {
                        drag_->position = e.position;
                        refresh();
                    }
                }
                handled = dispatch_mouse(input);
                if constexpr (std::is_same_v<E, MouseDownEvent>) {
                    // A press moves focus to the element under it, unless a listener
                    // prevented the default.
                    if (!default_prevented_) {
                        for (auto it = rendered_.focusable.rbegin(); it != rendered_.focusable.rend(); ++it) {
                            if (is_hovered(it->first)) {
                                focus(it->second);
                                break;
                            }
                        }
                    }
                }
                if constexpr (std::is_same_v<E, MouseUpEvent>) {
                    if (drag_) {
                        drag_.reset();
                        refresh();
                    }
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
            if (!propagate_) return true;
        }
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
            (*it)(input, DispatchPhase::Bubble, *this, a);
            if (!propagate_) return true;
        }
        return false;
    });
}

bool Window::run_key_listeners(const std::vector<int32_t>& path, const PlatformInput& input) {
    const Frame& f = rendered_;
    propagate_ = true;
    return in_update(*host_, [&](App& a) {
        for (int32_t i : path) {
            for (auto& l : std::vector(f.dispatch[i].key_listeners)) {
                l(input, DispatchPhase::Capture, *this, a);
                if (!propagate_) return true;
            }
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            for (auto& l : std::vector(f.dispatch[*it].key_listeners)) {
                l(input, DispatchPhase::Bubble, *this, a);
                if (!propagate_) return true;
            }
        }
        return false;
    });
}

bool Window::dispatch_key(const PlatformInput& input) {
    const Frame& f = rendered_;
    std::vector<int32_t> path = focus_path(f);
    if (const auto* up = std::get_if<KeyUpEvent>(&input)) {
        modifiers_ = up->keystroke.modifiers;
        return run_key_listeners(path, input);
    }
    const auto& down = std::get<KeyDownEvent>(input);
    modifiers_ = down.keystroke.modifiers;

    std::vector<ui::DispatchNode> nodes;
    for (int32_t i : path) nodes.push_back({f.dispatch[i].context, f.dispatch[i].action_listeners});
    std::vector<KeyContext> stack = ui::context_stack(nodes);
    KeyMatchOutcome outcome = matcher_.push(down.keystroke, host_->keymap(), stack);
    pending_keys_.push_back(down);
    if (outcome.pending) {
        // The sequence waits for its next key, but not for ever.
        std::weak_ptr<bool> alive = alive_;
        const ForegroundExecutor& executor = host_->foreground_executor();
        Task<void> timer = executor.timer(KeystrokeMatcher::kSequenceTimeout);
        pending_keys_timer_ = executor.spawn([this, alive, timer = std::move(timer)]() mutable -> Task<void> {
            co_await std::move(timer);
            if (auto a = alive.lock(); a && *a) flush_pending_keys();
        });
        return true;
    }
    pending_keys_timer_.reset();
    std::vector<KeyDownEvent> events = std::move(pending_keys_);
    pending_keys_.clear();
    return run_key_steps(outcome, events, true);
}

void Window::flush_pending_keys() {
    if (!matcher_.has_pending()) return;
    log::debug(kLog, "window: a key sequence timed out after {} keys", matcher_.pending().size());
    KeyMatchOutcome outcome = matcher_.flush();
    std::vector<KeyDownEvent> events = std::move(pending_keys_);
    pending_keys_.clear();
    run_key_steps(outcome, events, false);
}

std::shared_ptr<PlatformInputHandler> Window::focused_input_handler() const {
    if (!focused_) return nullptr;
    std::shared_ptr<PlatformInputHandler> handler;
    for (auto& [id, h] : rendered_.input_handlers) {
        if (id == *focused_) handler = h;
    }
    return handler;
}

bool Window::run_key_steps(const KeyMatchOutcome& outcome, const std::vector<KeyDownEvent>& events,
                           bool last_is_current) {
    const Frame& f = rendered_;
    std::vector<int32_t> path = focus_path(f);
    auto run_listeners = [&](const PlatformInput& in) { return run_key_listeners(path, in); };
    std::vector<ui::DispatchNode> nodes;
    for (int32_t i : path) nodes.push_back({f.dispatch[i].context, f.dispatch[i].action_listeners});

    size_t total = 0;
    for (const KeyMatchStep& step : outcome.steps) total += step.keystrokes.size();
    size_t index = 0;  // of the keystroke in `events`
    bool current_handled = false;
    for (const KeyMatchStep& step : outcome.steps) {
        const size_t first = index;
        index += step.keystrokes.size();
        if (!step.bindings.empty()) {
            bool handled = in_update(*host_, [&](App&) {
                return ui::dispatch_bindings(nodes, step.bindings,
                                             [&](const Action& act) { return host_->dispatch_app_action(act); });
            });
            if (handled) {
                if (last_is_current && index == total) current_handled = true;
                continue;
            }
        }
        for (size_t k = 0; k < step.keystrokes.size(); ++k) {
            const size_t at = first + k;
            KeyDownEvent plain = at < events.size() ? events[at] : KeyDownEvent{};
            plain.keystroke = step.keystrokes[k];
            const bool current = last_is_current && at + 1 == total;
            bool handled = run_listeners(plain);
            // Keyboard activation of the focused element (a button).
            const Keystroke& ks = plain.keystroke;
            if (!handled && (ks.key == "enter" || ks.key == "space") && !ks.modifiers.any() && !path.empty()) {
                const auto& act = f.dispatch[path.back()].activate;
                if (act && f.dispatch[path.back()].focus) {
                    in_update(*host_, [&](App& a) { act(*this, a); });
                    handled = true;
                }
            }
            if (current) {
                current_handled = handled;
            } else if (!handled && ks.key_char) {
                if (auto h = focused_input_handler()) h->replace_text_in_range(std::nullopt, *ks.key_char);
            }
        }
    }
    return current_handled;
}

}  // namespace ui

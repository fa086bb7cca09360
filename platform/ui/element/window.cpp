#include "ui/element/window.h"

#include <algorithm>

#include "ui/base/executor.h"
#include "ui/base/log.h"
#include "ui/base/platform_window.h"
#include "ui/element/window_host.h"
#include "ui/element/window_drag.h"
#include "ui/element/window_focus.h"
#include "ui/element/window_hover.h"
#include "ui/element/window_keys.h"
#include "ui/element/window_tooltip.h"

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

void Window::refresh() {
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

void Window::defer_laid_out(AnyElement element, uint32_t priority) {
    deferred_.push_back(
        {std::move(element), offsets_.back(), priority, current_global_id(), text_styles_.back(), scene_.opacity()});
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
    hover_->present();
    focus_->present();
    keys_->present();
    tooltips_->present();
    drawing_ = false;
    finish_frame();
}

void Window::draw_pass() {
    relayout_ = false;
    scene_.reset(viewport_, scale_factor_);
    layout_.clear();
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
    if (root_render_) root = in_update(*host_, [&](App& a) { return root_render_(*this, a); });
    if (root) {
        in_update(*host_, [&](App& a) {
            root.layout_as_root({AvailableSpace::definite(viewport_.width), AvailableSpace::definite(viewport_.height)},
                                {0, 0}, *this, a);
            paint_deferred_prepaint(a);
            hover_->begin_paint();
            root.paint(*this, a);
            paint_deferred(a);
            hover_->end_paint();
        });
    }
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
        with_element_offset(origin, [&] { el.prepaint(*this, app); });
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

    auto callbacks = std::move(after_frame_);
    after_frame_.clear();
    for (auto& f : callbacks) in_update(*host_, [&](App& a) { f(*this, a); });

    focus_->after_frame();

    if (platform_window_) {
        std::shared_ptr<PlatformInputHandler> handler = focus_->input_handler();
        if (handler != platform_window_->input_handler()) platform_window_->set_input_handler(std::move(handler));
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
    return hover_->insert(bounds.intersect(masks_.back()), behavior);
}

void Window::move_pointer(Point position) {
    if (hover_->move_pointer(position)) refresh();
}

void Window::set_focus_handle(const FocusHandle& handle, HitboxId hitbox) {
    keys_->set_focus(handle.id());
    focus_->track(handle, hitbox);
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

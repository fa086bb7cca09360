#pragma once
// A Window ties a root view, its element tree, input dispatch and the scene
// together. Each frame (draw) renders the root view into elements, lays them out
// against the viewport, prepaints (hitboxes, scroll offsets), paints into a Scene
// and keeps what painting registered (listeners, hitboxes, key contexts, focus
// order) for dispatching input until the next frame. Input is dispatched against
// the hitboxes of the last painted frame.
//
// The platform window (SDL or headless) feeds `dispatch_input`, calls `draw` when
// `needs_draw` and presents `scene()`; tests drive a Window directly the same way.
//
// The window is composed of parts, each in a file of its own: hit testing and
// hover (window_hover.h), focus (window_focus.h), key and action dispatch with
// key sequences (window_keys.h), drags (window_drag.h) and tooltips
// (window_tooltip.h). The window runs the frame: it starts, presents and
// finishes each part's frame. Elements and callers reach a part through its
// accessor (`window.hover()`, `window.focus_order()`, `window.keys()`,
// `window.drags()`, `window.tooltips()`) and include the part's header. The parts
// are held by pointer so that a change inside one rebuilds the window and the
// code that uses that part, not every element that includes this header.
//
// Cached views (`view(entity).cached(style)`, app/view.h) keep their element
// tree and its layout from frame to frame in a layout tree of their own, and
// render and lay them out again only when something they depend on changed:
// the view or an entity it read while rendering, laying out or prepainting
// (where a uniform list makes its rows) notified (refresh_view), a
// global changed, their bounds or the text style around them changed, or the
// window was asked for a frame by anything else (refresh: hover, focus,
// resize, animations, scrolling), which lays every cached view out again. An
// animation asks for frames that lay out again only the cached view it runs in.
//
// A cached view kept as it was is not prepainted and painted again either:
// what a frame registers (scene primitives, hitboxes and cursors, listeners,
// the key dispatch tree, focus, tooltips, accessibility, hovered groups and
// slots, element state used) goes into lists that only grow while the frame
// is built, each view notes the ranges its prepaint and its paint added, and
// the next frame appends those ranges of the last frame's lists again. It does
// so only for a view painted in the last frame in the same place (offset,
// content mask, opacity, layer) that left nothing beyond those lists (nothing
// deferred, nothing to run after the frame); when what is under the pointer
// moved without the pointer moving, the view is painted anew and the frame
// laid out again.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ui/base/geometry.h"
#include "ui/base/input.h"
#include "ui/base/subscription.h"
#include "ui/element/accessible.h"
#include "ui/element/element.h"
#include "ui/element/element_state.h"
#include "ui/element/hitbox.h"
#include "ui/element/style.h"
#include "ui/element/window_basics.h"
#include "ui/element/window_id.h"
#include "ui/gpu/scene.h"
#include "ui/keys/dispatch.h"

namespace ui {

class Clock;
class Drags;
class FocusHandle;
class FocusOrder;
class Hover;
class KeyDispatch;
class PlatformWindow;
class TextSystem;
class Tooltips;
class WindowHost;

// Whether the event being dispatched goes on to further listeners, and whether
// its default (a press focusing what is under it) still applies.
struct EventFlow {
    bool propagate = true;
    bool default_prevented = false;
};

// How a Window is set up when it is made (a platform window may be bound later).
struct WindowConfig {
    Size size{800, 600};
    float scale_factor = 1;
    float rem_size = 16;
    // Shapes text elements; null leaves texts unmeasured (zero-sized), as in tests
    // that need no text.
    std::shared_ptr<TextSystem> text_system;
};

class Window {
public:
    using RenderFn = std::function<AnyElement(Window&, App&)>;
    // `reading(body)` runs `body` noting the entities it reads (app/view.h):
    // the window draws again when one of them notifies.
    using Reading = std::function<void(const std::function<void()>& body)>;

    Window(WindowHost& host, WindowConfig config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- Root and frames ------------------------------------------------------
    // What renders the tree each frame (app/windows.h sets an entity as the root
    // view). With `reading`, building the frame (rendering, laying out and
    // prepainting, where lists make their rows and deferred elements theirs)
    // notes what it reads, so that what the tree shows of an entity never
    // waits for an unrelated frame; cached views note their own.
    void set_root(RenderFn render, Reading reading = {}) {
        root_render_ = std::move(render);
        root_reading_ = std::move(reading);
        refresh();
    }
    // Asked before the window closes at the user's request; false keeps it open.
    void on_should_close(std::function<bool(Window&, App&)> f) { should_close_ = std::move(f); }
    bool should_close(App& app) { return should_close_ ? should_close_(*this, app) : true; }

    App& app() const;
    // The UI thread's clock (animations measure time by it).
    const Clock& clock() const;

    // Drives `platform_window`: its input goes to dispatch_input, its frame
    // requests to draw, and each frame's scene and cursor go back to it.
    void attach(std::unique_ptr<PlatformWindow> platform_window);
    PlatformWindow* platform_window() const { return platform_window_.get(); }
    void set_id(WindowId id) { id_ = id; }
    WindowId id() const { return id_; }

    // Asks for a frame (from the platform window when one is attached); cached
    // views are rendered and laid out again in it.
    void refresh();
    // Asks for a frame because the entity `entity` notified: only the cached
    // views that depend on it are rendered and laid out again.
    void refresh_view(uint64_t entity);
    // Asks for the next frame of something that moves (an animation, a size
    // measured in paint). Inside a cached view, in a frame, only that view is
    // rendered and laid out again; elsewhere in a frame nothing cached is (the
    // frame's own tree is laid out anew each frame); outside a frame, as refresh.
    void request_animation_frame();
    // Hands the platform window the input handler of the focused element as
    // the last frame registered it, so text typed after a change of focus
    // goes to the element that has it, also before the next frame is drawn.
    void follow_focused_input();
    bool needs_draw() const { return dirty_; }
    // Renders, lays out, prepaints and paints a frame into the scene.
    void draw();
    const Scene& scene() const { return scene_; }
    Scene& scene() { return scene_; }

    Size viewport_size() const { return viewport_; }
    void resize(Size size, float scale_factor);
    float scale_factor() const { return scale_factor_; }
    float rem_size() const { return rem_size_; }
    bool is_active() const { return active_; }
    const std::shared_ptr<TextSystem>& text_system() const { return text_system_; }
    Modifiers modifiers() const { return modifiers_; }

    // ---- Parts --------------------------------------------------------------
    // Each part's header says what elements and callers use of it; the
    // functions that build and present its frame are the window's own.
    Hover& hover() { return *hover_; }
    FocusOrder& focus_order() { return *focus_; }
    const FocusOrder& focus_order() const { return *focus_; }
    KeyDispatch& keys() { return *keys_; }
    const KeyDispatch& keys() const { return *keys_; }
    Drags& drags() { return *drags_; }
    Tooltips& tooltips() { return *tooltips_; }

    // ---- Input ------------------------------------------------------------
    // Returns whether a listener handled the input (stopped propagation, ran an
    // action or a click). Effects run after it returns. Actions are dispatched
    // by keys().dispatch_action.
    bool dispatch_input(const PlatformInput& input);

    // Listeners call these while an event is being dispatched.
    void stop_propagation() { flow_.propagate = false; }
    void prevent_default() { flow_.default_prevented = true; }
    bool default_prevented() const { return flow_.default_prevented; }

    // ---- Layout (request_layout phase) ------------------------------------
    LayoutId request_layout(const LayoutStyle& style, std::span<const LayoutId> children);
    LayoutId request_measured_layout(const LayoutStyle& style, MeasureFn measure);
    // The bounds of a laid-out node in window coordinates, moved by the scroll
    // offsets in force (prepaint and paint phases).
    Bounds layout_bounds(LayoutId id) const;
    const NodeLayout& layout_result(LayoutId id) const { return layout_tree_->layout(id); }
    // Lays out a root (the window's, a deferred or an anchored element) with its
    // margin box at `origin`.
    void compute_layout(LayoutId root, AvailableSize available, Point origin) {
        layout_tree_->compute(root, available, rem_size_, origin);
    }

    // ---- Ids and element state ---------------------------------------------
    // Runs `f` with `id` pushed on the id stack (no-op scope when none).
    template <class F>
    decltype(auto) with_element_id(const std::optional<ElementId>& id, F&& f);
    GlobalElementId global_id(const ElementId& id) const;
    std::optional<GlobalElementId> current_global_id() const;
    // State of type T kept under the element's id (element_state.h, which
    // callers that need nothing else of the window include instead).
    template <class T, class F>
    T& element_state(GlobalElementId id, F&& init) {
        return ui::element_state<T>(*this, id, std::forward<F>(init));
    }
    template <class T, class F>
    T& element_state(const ElementId& id, F&& init) {
        return ui::element_state<T>(*this, id, std::forward<F>(init));
    }
    // Element state lives while its element is made each frame. Elements made
    // once and drawn again in later frames without being made (the rows a
    // list keeps) keep theirs alive through these: the note gathers the keys
    // of the state used while it is open (into a note open around it too),
    // and `keep_states` keeps them for the frame that draws the elements again.
    class StateNote {
    public:
        StateNote(Window& window, std::vector<uint64_t>& used);
        ~StateNote();
        StateNote(const StateNote&) = delete;
        StateNote& operator=(const StateNote&) = delete;

    private:
        Window& window_;
        std::vector<uint64_t>& used_;
        std::vector<uint64_t>* outer_;
    };
    void keep_states(const std::vector<uint64_t>& used);

    // ---- Styles and painting -------------------------------------------------
    const TextStyle& text_style() const { return text_styles_.back(); }
    template <class F>
    decltype(auto) with_text_style(const TextStyleRefinement& r, F&& f);
    // Content masks and scroll offsets for the children painted inside `f`.
    template <class F>
    decltype(auto) with_content_mask(std::optional<Bounds> mask, F&& f);
    template <class F>
    decltype(auto) with_element_offset(Point offset, F&& f);
    Point element_offset() const { return offsets_.back(); }
    Bounds content_mask() const { return masks_.back(); }
    // The opacity everything painted now fades by (the product of the enclosing
    // elements'); the scene applies it to each primitive.
    float opacity() const { return scene_.opacity(); }
    template <class F>
    decltype(auto) with_opacity(float o, F&& f);
    // Prepaints and paints `element`, already laid out in place (request_layout
    // ran), after the rest of the frame; higher priorities draw later (on top).
    // Deferred draws within one priority keep tree order.
    void defer_laid_out(AnyElement element, uint32_t priority);

    // ---- Hit testing (prepaint registers, dispatch reads; hover() has the rest) --
    // A hitbox clipped to the content mask in force.
    Hitbox insert_hitbox(Bounds bounds, HitboxBehavior behavior = HitboxBehavior::Normal);
    // Paint found hover facts that differ from those layout went by: the frame
    // is laid out and painted once more before it is shown.
    void request_relayout() { relayout_ = true; }
    // Internal to cached views (app/view.h): lays out and prepaints, at
    // `bounds`, the cached view of `entity` at the current id scope: from what
    // an earlier frame kept, or by `render` when anything it depends on changed.
    // `reading(body)` runs `body` (the render and layout, then the prepaint)
    // noting the entities it reads; `stamp` is the App's count of global changes.
    using CachedRender = std::function<AnyElement(App&)>;
    void prepaint_cached_view(uint64_t entity, uint64_t stamp, Bounds bounds, const CachedRender& render,
                              const Reading& reading, App& app);
    // Paints the cached view prepainted at the current id scope.
    void paint_cached_view(App& app);
    // How many times the cached view of `entity` was rendered and laid out in
    // this window (for as long as it stayed on screen from frame to frame):
    // what benches and tests read to see which views a change cost.
    uint64_t cached_view_layouts(uint64_t entity) const;

    // ---- Listeners (paint phase) ------------------------------------------------
    using MouseListener = std::function<void(const PlatformInput&, DispatchPhase, Window&, App&)>;
    void on_mouse_event(MouseListener listener) { next_.mouse_listeners.push_back(std::move(listener)); }
    // The element of the current dispatch node (keys() opens the node), at
    // `bounds`, tracks `handle`; with a valid `hitbox` a press on it focuses it.
    void set_focus_handle(const FocusHandle& handle, HitboxId hitbox, Bounds bounds);

    // ---- Accessibility ----------------------------------------------------------
    void record_accessible(Accessible a) { next_.accessibility.push_back(std::move(a)); }
    // What the last frame recorded, in tree order.
    const std::vector<Accessible>& accessibility() const { return rendered_.accessibility; }

    // ---- Frame bookkeeping for elements -------------------------------------
    // Runs after the current frame's paint (measurements that change state).
    void on_next_frame(std::function<void(Window&, App&)> f) { after_frame_.push_back(std::move(f)); }

private:
    // What a frame registers beyond what the parts keep.
    struct Frame {
        std::vector<MouseListener> mouse_listeners;
        std::vector<Accessible> accessibility;
        std::vector<uint64_t> states;  // element state used while drawing, by key
    };
    struct FrameMark;     // window.cpp
    struct PaintContext;  // window.cpp
    struct Deferred {
        AnyElement element;
        Point origin;
        uint32_t priority;
        std::optional<GlobalElementId> scope;
        TextStyle text_style;
        float opacity = 1;           // of the elements around the deferring one
        LayoutTree* tree = nullptr;  // where the element was laid out
    };
    struct ViewCache;  // window.cpp
    struct StateSlot {
        std::any value;
        uint64_t last_frame = 0;
    };
    struct ViewObserver {
        Subscription subscription;
        uint64_t last_frame = 0;
    };

    void draw_pass();
    // Asks the platform window for a frame unless one is pending.
    void request_draw();
    // Whether the cached view `c` can be painted again at `bounds` as it is.
    bool cache_holds(const ViewCache& c, uint64_t entity, uint64_t stamp, Bounds bounds) const;
    void lay_out_cached(ViewCache& c, Bounds bounds, const CachedRender& render, const Reading& reading, App& app);
    void reuse_cached(const ViewCache& c);
    // Keeps what the cached view `c` uses alive for this frame.
    void touch_cached(const ViewCache& c);
    // How much of each list the frame being built holds, and the part of the
    // last frame between two marks appended again.
    FrameMark frame_mark() const;
    void replay_marks(const FrameMark& from, const FrameMark& to);
    PaintContext paint_context() const;
    // Whether the cached view `c` can append what it registered in the last
    // frame again: painted in the same place, with nothing inside it to
    // render again.
    bool can_replay(const ViewCache& c) const;
    // Whether an entity the cached view `c` read while rendering notified, or
    // an animation in it asked for this frame.
    bool notified(const ViewCache& c) const;
    // Whether a cached view inside `c` is to be rendered and laid out again.
    bool nested_changed(const ViewCache& c) const;
    void replay_prepaint(ViewCache& c);
    void paint_deferred_prepaint(App& app);
    void paint_deferred(App& app);
    void finish_frame();
    // Moves the pointer; a change of what is hovered asks for a frame.
    void move_pointer(Point position);
    void set_active(bool active) { active_ = active, refresh(); }
    bool dispatch_mouse(const PlatformInput& input);

    WindowHost* host_;
    WindowId id_;
    RenderFn root_render_;
    Reading root_reading_;
    std::shared_ptr<TextSystem> text_system_;
    Size viewport_;
    float scale_factor_;
    float rem_size_;
    bool active_ = true;
    bool dirty_ = true;
    bool drawing_ = false;
    uint64_t frame_count_ = 0;
    // Layout-and-paint passes so far, and the last one of the frame shown:
    // what the lists of the last frame hold.
    uint64_t pass_ = 0;
    uint64_t shown_pass_ = 0;
    size_t replayed_ = 0;  // cached views the last pass replayed (for the trace log)

    Scene scene_;
    LayoutTree layout_;
    // Where layout calls go: the frame's tree, or a cached view's own.
    LayoutTree* layout_tree_ = &layout_;
    Frame rendered_;  // dispatch reads this
    Frame next_;      // the frame being painted

    std::vector<uint64_t> id_stack_;
    std::vector<TextStyle> text_styles_;
    std::vector<Bounds> masks_;
    std::vector<Point> offsets_;
    bool relayout_ = false;
    std::vector<Deferred> deferred_;
    std::vector<std::function<void(Window&, App&)>> after_frame_;
    std::unordered_map<uint64_t, StateSlot> states_;   // key: global id mixed with the type
    std::map<uint64_t, ViewObserver> view_observers_;  // by entity id

    // Cached views by the global id of their place, and what changed since the
    // last frame: anything (`invalidated_`) or only these entities notified.
    std::unordered_map<uint64_t, std::unique_ptr<ViewCache>> view_caches_;
    std::unordered_map<uint64_t, uint64_t> cached_layouts_;  // by entity, while a cache of it lives
    bool invalidated_ = true;
    std::unordered_set<uint64_t> notified_;
    // The entities of the cached views an animation runs in.
    std::unordered_set<uint64_t> animated_;
    // The same for the frame being drawn.
    bool frame_invalidated_ = true;
    std::unordered_set<uint64_t> frame_notified_;
    std::unordered_set<uint64_t> frame_animated_;
    // While a cached view renders and lays out: the element state it uses and
    // the entities it observes, touched again in the frames that reuse it.
    std::vector<uint64_t>* state_log_ = nullptr;
    std::vector<uint64_t>* view_log_ = nullptr;
    // The entities of the cached views being laid out, prepainted or painted, innermost last.
    std::vector<uint64_t> cached_scope_;
    // The hover slots the cached views prepainted inside the one being
    // prepainted took (their own and their inner views').
    size_t nested_slots_ = 0;
    // While a cached view prepaints: the places of the cached views inside it.
    std::vector<uint64_t>* nested_log_ = nullptr;

    Modifiers modifiers_;
    EventFlow flow_;
    std::unique_ptr<Hover> hover_;
    std::unique_ptr<FocusOrder> focus_;
    std::unique_ptr<KeyDispatch> keys_;
    std::unique_ptr<Drags> drags_;
    std::unique_ptr<Tooltips> tooltips_;
    std::unique_ptr<PlatformWindow> platform_window_;
    std::function<bool(Window&, App&)> should_close_;

    friend std::any& detail::element_state_slot(Window& window, GlobalElementId id, std::type_index type);

public:
    // Internal to view elements: remembers a view (by its entity id) rendered in
    // this frame, subscribing once through `subscribe` for a re-render on notify.
    void observe_view(uint64_t entity, const std::function<Subscription(App&)>& subscribe);
};

// ---- templates ------------------------------------------------------------

template <class F>
decltype(auto) Window::with_element_id(const std::optional<ElementId>& id, F&& f) {
    if (!id) return std::forward<F>(f)();
    id_stack_.push_back(mix_hash(id_stack_.empty() ? 0 : id_stack_.back(), id->hash()));
    struct Pop {
        std::vector<uint64_t>& s;
        ~Pop() { s.pop_back(); }
    } pop{id_stack_};
    return std::forward<F>(f)();
}

template <class F>
decltype(auto) Window::with_text_style(const TextStyleRefinement& r, F&& f) {
    if (r.empty()) return std::forward<F>(f)();
    TextStyle s = text_styles_.back();
    r.apply_to(s);
    text_styles_.push_back(std::move(s));
    struct Pop {
        std::vector<TextStyle>& s;
        ~Pop() { s.pop_back(); }
    } pop{text_styles_};
    return std::forward<F>(f)();
}

template <class F>
decltype(auto) Window::with_content_mask(std::optional<Bounds> mask, F&& f) {
    if (!mask) return std::forward<F>(f)();
    masks_.push_back(masks_.back().intersect(*mask));
    scene_.push_content_mask(*mask);
    struct Pop {
        Window& w;
        ~Pop() {
            w.masks_.pop_back();
            w.scene_.pop_content_mask();
        }
    } pop{*this};
    return std::forward<F>(f)();
}

template <class F>
decltype(auto) Window::with_element_offset(Point offset, F&& f) {
    offsets_.push_back(offsets_.back() + offset);
    struct Pop {
        std::vector<Point>& s;
        ~Pop() { s.pop_back(); }
    } pop{offsets_};
    return std::forward<F>(f)();
}

template <class F>
decltype(auto) Window::with_opacity(float o, F&& f) {
    if (o == 1) return std::forward<F>(f)();
    scene_.push_opacity(o);
    struct Pop {
        Scene& s;
        ~Pop() { s.pop_opacity(); }
    } pop{scene_};
    return std::forward<F>(f)();
}

}  // namespace ui

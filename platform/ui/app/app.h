#pragma once
// The App: owner of everything the UI thread holds. It creates entities, keeps
// the globals, queues effects (notifications, events, global changes, deferred
// work, closed windows) and delivers them after the outermost update returns,
// never re-entrantly; it hands out the executors, the clock and a cross-thread
// waker; it keeps the keymap, the app-level action handlers and the registry of
// open windows, and is the host of those windows (element/window_host.h). It
// runs on any Platform (SDL windows, or headless for tests).
//
//     auto app = ui::App::create(platform, assets);
//     app->run([](ui::App& cx) { ... start-up, on the UI thread ... });
//
// Everything here is UI-thread only, except Waker and the channel senders.

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "ui/app/async_app.h"
#include "ui/app/context.h"
#include "ui/app/entity.h"
#include "ui/base/asset_source.h"
#include "ui/base/error.h"
#include "ui/base/executor.h"
#include "ui/base/fatal.h"
#include "ui/base/platform.h"
#include "ui/base/subscription.h"
#include "ui/base/task.h"
#include "ui/element/window_host.h"
#include "ui/element/window_id.h"
#include "ui/keys/action.h"
#include "ui/keys/keymap.h"

namespace ui {

class Window;

// Posts work to the UI thread from any thread; the work runs inside an update of
// the App, or is dropped when the App is gone.
class Waker {
public:
    Waker(std::shared_ptr<Dispatcher> d, std::weak_ptr<App> app) : dispatcher_(std::move(d)), app_(std::move(app)) {}
    void post(std::move_only_function<void(App&)> job) const;

private:
    std::shared_ptr<Dispatcher> dispatcher_;
    std::weak_ptr<App> app_;
};

class App final : public std::enable_shared_from_this<App>, public WindowHost {
    struct Private {};

public:
    // `assets` may be null (tests); the kit checks the source it needs at start.
    static std::shared_ptr<App> create(std::shared_ptr<Platform> platform,
                                       std::shared_ptr<const AssetSource> assets = nullptr);
    App(Private, std::shared_ptr<Platform> platform, std::shared_ptr<const AssetSource> assets);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- Run loop ----------------------------------------------------------
    // Runs the platform's loop; `on_launch` is called once, inside an update.
    void run(std::move_only_function<void(App&)> on_launch);
    void quit();
    Platform& platform() { return *platform_; }
    // The application's files; null when the App was made without a source.
    const std::shared_ptr<const AssetSource>& asset_source() const { return assets_; }

    // ---- Updates and effects -----------------------------------------------
    // Runs `f(App&)`; effects it causes are delivered when the outermost update
    // returns. Returns what `f` returns.
    template <class F>
    decltype(auto) update(F&& f);
    // Runs `f(App&)` after the current update (at once when none is running).
    void defer(std::move_only_function<void(App&)> f);
    // Queues a notification of `id`'s observers (deduplicated until delivered).
    void notify(EntityId id);

    // ---- Entities ----------------------------------------------------------
    // Creates an entity from `build(Context<T>&)`, which returns the value.
    template <class T, class F>
    Entity<T> new_entity(F&& build);
    // `f(Entity<E>, App&)` after each notify of `observed`.
    template <class E, class F>
    [[nodiscard]] Subscription observe(const Entity<E>& observed, F f);
    // `f(Entity<E>, const Ev&, App&)` for each `Ev` that `emitter` emits.
    template <class Ev, class E, class F>
    [[nodiscard]] Subscription subscribe(const Entity<E>& emitter, F f);
    // `f(App&)` after each notify of `observed`, whatever its type (a window
    // observing the views it drew).
    [[nodiscard]] Subscription observe_any(const AnyEntity& observed, std::function<void(App&)> f);

    // ---- Globals -----------------------------------------------------------
    template <class G>
    void set_global(G value);
    template <class G>
    bool has_global() const;
    // The global `G`; a missing global is a programming error and stops the program.
    template <class G>
    const G& global() const;
    template <class G>
    const G* try_global() const;
    // Runs `f(G&, App&)` on the global (which must exist); observers of `G` are
    // told afterwards. Returns what `f` returns.
    template <class G, class F>
    decltype(auto) update_global(F&& f);
    template <class G>
    std::optional<G> remove_global();
    // `f(App&)` after each change of `G` (set, update or removal).
    template <class G, class F>
    [[nodiscard]] Subscription observe_global(F f);

    // ---- Executors and time ------------------------------------------------
    const ForegroundExecutor& foreground_executor() const override { return foreground_; }
    const BackgroundExecutor& background_executor() const { return background_; }
    const Clock& clock() const { return foreground_.clock(); }
    Task<void> timer(Clock::duration delay) const { return foreground_.timer(delay); }
    // Starts a task on the UI thread: `f(AsyncApp)`, usually a coroutine.
    template <class F>
    auto spawn(F f);
    AsyncApp to_async();
    Waker waker();

    // ---- Actions and keys --------------------------------------------------
    Keymap& keymap() { return keymap_; }
    const Keymap& keymap() const override { return keymap_; }
    // Adds bindings in order; later bindings take precedence over earlier ones.
    void bind_keys(std::vector<KeyBinding> bindings) { keymap_.add_bindings(std::move(bindings)); }
    const ActionRegistry& action_registry() const { return ActionRegistry::global(); }
    // An app-level handler of action `A`: `f(const A&, App&)`. These run last in
    // a dispatch, after the window's elements (bubble phase); menus and global
    // keys use them.
    template <class A, class F>
    [[nodiscard]] Subscription on_action(F f);
    // Runs the app-level handlers of `action`; false when there is none.
    bool dispatch_app_action(const Action& action) override;
    bool has_app_action_handler(std::type_index action) const;

    // ---- Windows -----------------------------------------------------------
    // Keeps a window open (open_window in app/windows.h registers each window).
    WindowId add_window(std::shared_ptr<Window> window);
    // Records the entity a window renders as its root view (set_root_view);
    // unknown ids are ignored.
    void set_window_root(WindowId id, AnyEntity root);
    // Closes the window after the current update; then the window-closed
    // observers run. Unknown ids are ignored.
    void remove_window(WindowId id) override;
    // Asks the window's should-close hook, then removes it when allowed.
    bool request_close_window(WindowId id);
    std::vector<WindowId> window_ids() const;
    std::shared_ptr<Window> window(WindowId id) const;
    // The entity the window renders as its root view, when it has one.
    std::optional<AnyEntity> window_root(WindowId id) const;
    // Windows whose root view is of type V.
    template <class V>
    std::vector<WindowId> windows_with_root() const;
    // `f(App&)` after any window has closed.
    [[nodiscard]] Subscription on_window_closed(std::function<void(App&)> f);

    // ---- As the host of its windows ----------------------------------------
    App& app() override { return *this; }
    void run_update(const std::function<void(App&)>& f) override;
    void run_after_update(std::function<void(App&)> f) override;

private:
    template <class T>
    friend class Context;
    template <class T>
    friend class Entity;
    friend class detail::EntityCellBase;

    struct NotifyEffect {
        EntityId id;
    };
    struct EmitEffect {
        EntityId emitter;
        std::type_index type;
        std::shared_ptr<const void> event;
    };
    struct GlobalEffect {
        std::type_index type;
    };
    struct DeferEffect {
        std::shared_ptr<std::move_only_function<void(App&)>> job;
    };
    struct WindowClosedEffect {
        WindowId id;
    };
    struct ReleaseEffect {
        EntityId id;
    };
    using Effect = std::variant<NotifyEffect, EmitEffect, GlobalEffect, DeferEffect, WindowClosedEffect, ReleaseEffect>;

    struct UpdateScope {
        explicit UpdateScope(App& a) : app(a) { ++app.update_depth_; }
        ~UpdateScope() {
            if (--app.update_depth_ == 0) app.flush_effects();
        }
        UpdateScope(const UpdateScope&) = delete;
        UpdateScope& operator=(const UpdateScope&) = delete;
        App& app;
    };

    struct GlobalSlot {
        virtual ~GlobalSlot() = default;
    };
    template <class G>
    struct GlobalValue final : GlobalSlot {
        explicit GlobalValue(G v) : value(std::move(v)) {}
        G value;
    };

    using ObserverFn = std::function<bool(App&)>;
    struct EventListener {
        std::type_index type;
        std::function<bool(const void*, App&)> call;
    };
    using EventFn = std::function<bool(std::type_index, const void*, App&)>;
    using ActionFn = std::function<void(const Action&, App&)>;

    void push_effect(Effect effect);
    void flush_effects();
    void apply(Effect& effect);
    void entity_released(EntityId id);
    EntityId next_entity_id() { return EntityId{++last_entity_id_}; }
    [[noreturn]] static void missing_global(const char* type_name);
    [[noreturn]] static void entity_leased(EntityId id);

    template <class T, class F>
    decltype(auto) update_cell(detail::EntityCell<T>& cell, F&& f);

    std::shared_ptr<Platform> platform_;
    std::shared_ptr<const AssetSource> assets_;
    ForegroundExecutor foreground_;
    BackgroundExecutor background_;

    int update_depth_ = 0;
    bool flushing_ = false;
    std::deque<Effect> effects_;
    std::set<EntityId> pending_notifications_;

    uint64_t last_entity_id_ = 0;
    SubscriberSet<EntityId, ObserverFn> observers_;
    SubscriberSet<EntityId, EventFn> event_listeners_;

    std::unordered_map<std::type_index, std::unique_ptr<GlobalSlot>> globals_;
    std::set<std::type_index> leased_globals_;
    SubscriberSet<std::type_index, ObserverFn> global_observers_;

    Keymap keymap_;
    SubscriberSet<std::type_index, ActionFn> action_handlers_;

    uint64_t last_window_id_ = 0;
    struct WindowEntry {
        std::shared_ptr<Window> window;
        std::optional<AnyEntity> root;
    };
    std::map<WindowId, WindowEntry> windows_;
    SubscriberSet<int, std::function<void(App&)>> window_closed_observers_;
};

// ---- App templates ---------------------------------------------------------

template <class F>
decltype(auto) App::update(F&& f) {
    UpdateScope scope(*this);
    return std::forward<F>(f)(*this);
}

template <class T, class F>
decltype(auto) App::update_cell(detail::EntityCell<T>& cell, F&& f) {
    if (cell.leased()) entity_leased(cell.id());
    UpdateScope scope(*this);
    auto keep = cell.shared_from_this();  // the update may drop the last handle
    struct Lease {
        detail::EntityCellBase& cell;
        explicit Lease(detail::EntityCellBase& c) : cell(c) { cell.set_leased(true); }
        ~Lease() { cell.set_leased(false); }
    } lease(cell);
    Context<T> cx(*this, cell);
    return std::forward<F>(f)(*cell.value, cx);
}

template <class T, class F>
Entity<T> App::new_entity(F&& build) {
    UpdateScope scope(*this);
    auto cell = std::make_shared<detail::EntityCell<T>>(next_entity_id(), std::type_index(typeid(T)), weak_from_this());
    Context<T> cx(*this, *cell);
    // Constructs the value in place from build's result (no move needed).
    struct Make {
        F& build;
        Context<T>& cx;
        operator T() const { return build(cx); }  // NOLINT
    };
    cell->set_leased(true);
    cell->value.emplace(Make{build, cx});
    cell->set_leased(false);
    return Entity<T>(std::move(cell));
}

template <class E, class F>
Subscription App::observe(const Entity<E>& observed, F f) {
    WeakEntity<E> weak = observed.downgrade();
    return observers_.insert(observed.id(), [weak, f = std::move(f)](App& app) mutable {
        auto e = weak.upgrade();
        if (!e) return false;
        f(std::move(*e), app);
        return true;
    });
}

inline Subscription App::observe_any(const AnyEntity& observed, std::function<void(App&)> f) {
    std::weak_ptr<detail::EntityCellBase> weak = observed.cell();
    return observers_.insert(observed.id(), [weak, f = std::move(f)](App& app) {
        if (weak.expired()) return false;
        f(app);
        return true;
    });
}

template <class Ev, class E, class F>
Subscription App::subscribe(const Entity<E>& emitter, F f) {
    WeakEntity<E> weak = emitter.downgrade();
    return event_listeners_.insert(emitter.id(),
                                   [weak, f = std::move(f)](std::type_index type, const void* event, App& app) mutable {
                                       if (type != std::type_index(typeid(Ev))) return true;
                                       auto e = weak.upgrade();
                                       if (!e) return false;
                                       f(std::move(*e), *static_cast<const Ev*>(event), app);
                                       return true;
                                   });
}

template <class G>
void App::set_global(G value) {
    UpdateScope scope(*this);
    const std::type_index type(typeid(G));
    if (leased_globals_.contains(type)) missing_global(typeid(G).name());
    globals_[type] = std::make_unique<GlobalValue<G>>(std::move(value));
    push_effect(GlobalEffect{type});
}

template <class G>
bool App::has_global() const {
    return globals_.contains(std::type_index(typeid(G)));
}

template <class G>
const G* App::try_global() const {
    auto it = globals_.find(std::type_index(typeid(G)));
    if (it == globals_.end()) return nullptr;
    return &static_cast<const GlobalValue<G>&>(*it->second).value;
}

template <class G>
const G& App::global() const {
    if (const G* g = try_global<G>()) return *g;
    missing_global(typeid(G).name());
}

template <class G, class F>
decltype(auto) App::update_global(F&& f) {
    UpdateScope scope(*this);
    const std::type_index type(typeid(G));
    auto it = globals_.find(type);
    if (it == globals_.end()) missing_global(typeid(G).name());
    // The global is taken out while `f` runs, so a nested use of it is caught.
    std::unique_ptr<GlobalSlot> slot = std::move(it->second);
    globals_.erase(it);
    leased_globals_.insert(type);
    struct Return {
        App& app;
        std::type_index type;
        std::unique_ptr<GlobalSlot>& slot;
        ~Return() {
            app.leased_globals_.erase(type);
            app.globals_[type] = std::move(slot);
            app.push_effect(GlobalEffect{type});
        }
    } give_back{*this, type, slot};
    return std::forward<F>(f)(static_cast<GlobalValue<G>&>(*slot).value, *this);
}

template <class G>
std::optional<G> App::remove_global() {
    UpdateScope scope(*this);
    const std::type_index type(typeid(G));
    auto it = globals_.find(type);
    if (it == globals_.end()) return std::nullopt;
    std::optional<G> out(std::move(static_cast<GlobalValue<G>&>(*it->second).value));
    globals_.erase(it);
    push_effect(GlobalEffect{type});
    return out;
}

template <class G, class F>
Subscription App::observe_global(F f) {
    return global_observers_.insert(std::type_index(typeid(G)), [f = std::move(f)](App& app) mutable {
        if constexpr (std::is_same_v<std::invoke_result_t<F&, App&>, bool>) {
            return f(app);
        } else {
            f(app);
            return true;
        }
    });
}

template <class F>
auto App::spawn(F f) {
    return foreground_.spawn([f = std::move(f), cx = to_async()]() mutable { return f(cx); });
}

template <class A, class F>
Subscription App::on_action(F f) {
    return action_handlers_.insert(std::type_index(typeid(A)), [f = std::move(f)](const Action& a, App& app) mutable {
        f(static_cast<const A&>(a), app);
    });
}

template <class V>
std::vector<WindowId> App::windows_with_root() const {
    std::vector<WindowId> out;
    for (const auto& [id, entry] : windows_) {
        if (entry.root && entry.root->template is<V>()) out.push_back(id);
    }
    return out;
}

// ---- AsyncApp templates ----------------------------------------------------

template <class F>
void AsyncApp::update_void(App& app, F&& f) {
    app.update(std::forward<F>(f));
}

template <class R, class F>
R AsyncApp::update_value(App& app, F&& f) {
    return app.update(std::forward<F>(f));
}

// ---- Entity templates ------------------------------------------------------

template <class T>
const T& Entity<T>::read(const App&) const {
    if (!cell_->value) fatal(fmt::format("entity {} is read before its value is made", cell_->id()));
    return *cell_->value;
}

template <class T>
template <class F>
decltype(auto) Entity<T>::update(App& app, F&& f) const {
    return app.update_cell(*cell_, std::forward<F>(f));
}

namespace detail {
template <class R>
Result<R> call_into_result(auto&& f) {
    if constexpr (std::is_void_v<R>) {
        f();
        return {};
    } else {
        return f();
    }
}
}  // namespace detail

template <class T>
template <class F>
auto WeakEntity<T>::update(App& app, F&& f) const {
    using R = std::remove_cvref_t<std::invoke_result_t<F&, T&, Context<T>&>>;
    auto e = upgrade();
    if (!e) return Result<R>(fail("entity released"));
    return detail::call_into_result<R>([&]() -> R { return e->update(app, f); });
}

template <class T>
template <class F>
auto WeakEntity<T>::update(AsyncApp& cx, F&& f) const {
    using R = std::remove_cvref_t<std::invoke_result_t<F&, T&, Context<T>&>>;
    auto app = cx.upgrade();
    if (!app) return Result<R>(fail("app released"));
    return update(*app, std::forward<F>(f));
}

template <class T>
template <class F>
auto WeakEntity<T>::read_with(const App& app, F&& f) const {
    using R = std::remove_cvref_t<std::invoke_result_t<F&, const T&, const App&>>;
    auto e = upgrade();
    if (!e) return Result<R>(fail("entity released"));
    return detail::call_into_result<R>([&]() -> R { return f(e->read(app), app); });
}

// ---- Context templates -----------------------------------------------------

template <class T>
Entity<T> Context<T>::entity() const {
    return Entity<T>(std::static_pointer_cast<detail::EntityCell<T>>(cell_->shared_from_this()));
}

template <class T>
WeakEntity<T> Context<T>::weak_entity() const {
    return WeakEntity<T>(std::static_pointer_cast<detail::EntityCell<T>>(cell_->shared_from_this()), entity_id());
}

template <class T>
void Context<T>::notify() {
    app_.notify(entity_id());
}

template <class T>
template <class E>
void Context<T>::emit(E event) {
    app_.push_effect(
        App::EmitEffect{entity_id(), std::type_index(typeid(E)), std::make_shared<const E>(std::move(event))});
}

template <class T>
template <class E, class F>
Subscription Context<T>::observe(const Entity<E>& observed, F f) {
    WeakEntity<T> self = weak_entity();
    return app_.observe(observed, [self, f = std::move(f)](Entity<E> e, App& app) mutable {
        auto me = self.upgrade();
        if (!me) return;
        me->update(app, [&](T& value, Context<T>& cx) { f(value, std::move(e), cx); });
    });
}

template <class T>
template <class Ev, class E, class F>
Subscription Context<T>::subscribe(const Entity<E>& emitter, F f) {
    WeakEntity<T> self = weak_entity();
    return app_.template subscribe<Ev>(emitter, [self, f = std::move(f)](Entity<E> e, const Ev& ev, App& app) mutable {
        auto me = self.upgrade();
        if (!me) return;
        me->update(app, [&](T& value, Context<T>& cx) { f(value, std::move(e), ev, cx); });
    });
}

template <class T>
template <class G, class F>
Subscription Context<T>::observe_global(F f) {
    WeakEntity<T> self = weak_entity();
    return app_.template observe_global<G>([self, f = std::move(f)](App& app) mutable -> bool {
        auto me = self.upgrade();
        if (!me) return false;
        me->update(app, [&](T& value, Context<T>& cx) { f(value, cx); });
        return true;
    });
}

template <class T>
template <class F>
void Context<T>::defer(F f) {
    WeakEntity<T> self = weak_entity();
    app_.defer([self, f = std::move(f)](App& app) mutable {
        if (auto me = self.upgrade()) me->update(app, [&](T& value, Context<T>& cx) { f(value, cx); });
    });
}

template <class T>
template <class F>
auto Context<T>::spawn(F f) {
    // Arguments are passed as lvalues owned by the task, so a coroutine may take
    // them by reference too.
    return app_.spawn([self = weak_entity(), f = std::move(f)](AsyncApp& cx) mutable { return f(self, cx); });
}

template <class T>
template <class M, class... Bound>
Listener<T, M, std::decay_t<Bound>...> Context<T>::listener(M method, Bound&&... bound) const {
    return ui::listener(weak_entity(), method, std::forward<Bound>(bound)...);
}

template <class T>
const ForegroundExecutor& Context<T>::foreground_executor() const {
    return app_.foreground_executor();
}
template <class T>
const BackgroundExecutor& Context<T>::background_executor() const {
    return app_.background_executor();
}
template <class T>
Task<void> Context<T>::timer(Clock::duration delay) const {
    return app_.timer(delay);
}
template <class T>
const Clock& Context<T>::clock() const {
    return app_.clock();
}

}  // namespace ui

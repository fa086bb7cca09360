#pragma once
// The context an entity's code runs in: an update of that entity (Entity::update)
// or its creation (App::new_entity). Besides the App (a Context converts to App&),
// it gives the entity its own handle, notify() for a re-render, emit() of typed
// events to subscribers, observation of other entities and globals with
// subscriptions that end when destroyed, deferred work and tasks bound to the
// entity, and event handlers that call its member functions. Member templates
// are defined in app.h.

#include <memory>

#include "ui/app/entity.h"
#include "ui/app/listener.h"
#include "ui/base/clock.h"
#include "ui/base/subscription.h"
#include "ui/base/task.h"

namespace ui {

class ForegroundExecutor;
class BackgroundExecutor;

template <class T>
class Context {
public:
    Context(App& app, detail::EntityCell<T>& cell) : app_(app), cell_(&cell) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    App& app() const { return app_; }
    operator App&() const { return app_; }  // NOLINT: a context is used wherever the App is

    EntityId entity_id() const { return cell_->id(); }
    Entity<T> entity() const;
    WeakEntity<T> weak_entity() const;

    // Asks observers of this entity (and the window that shows it) to update,
    // after the current update.
    void notify();
    // Delivers `event` to this entity's subscribers for `E`, after the current update.
    template <class E>
    void emit(E event);

    // `f(T& self, Entity<E> observed, Context<T>& cx)` after each notify of `observed`.
    template <class E, class F>
    [[nodiscard]] Subscription observe(const Entity<E>& observed, F f);
    // `f(T& self, Entity<E> emitter, const Ev& event, Context<T>& cx)` for each
    // event of type `Ev` that `emitter` emits.
    template <class Ev, class E, class F>
    [[nodiscard]] Subscription subscribe(const Entity<E>& emitter, F f);
    // `f(T& self, Context<T>& cx)` after each change of the global `G`.
    template <class G, class F>
    [[nodiscard]] Subscription observe_global(F f);
    // `f(T& self, Context<T>& cx)` once the current update is over, if the
    // entity still exists then.
    template <class F>
    void defer(F f);

    // An element's event handler that calls `method` on this entity, with
    // `bound` before the handler's own arguments (ui/app/listener.h):
    //     div().on_click(cx.listener(&Counter::reset));
    template <class M, class... Bound>
    Listener<T, M, std::decay_t<Bound>...> listener(M method, Bound&&... bound) const;

    // Starts a task on the UI thread: `f(WeakEntity<T> self, AsyncApp cx)`,
    // usually a coroutine returning Task<R>. The task holds the entity weakly.
    template <class F>
    auto spawn(F f);

    const ForegroundExecutor& foreground_executor() const;
    const BackgroundExecutor& background_executor() const;
    Task<void> timer(Clock::duration delay) const;
    const Clock& clock() const;

private:
    App& app_;
    detail::EntityCell<T>* cell_;
};

}  // namespace ui

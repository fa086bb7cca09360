#pragma once
// Event handlers that call a member function of an entity. Elements take
// handlers of the form `void(const Event&, Window&, App&)` (a few with more
// arguments before the window: the bounds of a move, a column's width); a view
// mostly wants one of its own member functions to run, as an update of itself:
//
//     div().on_click(cx.listener(&Counter::clicked));
//     // void Counter::clicked(const ClickEvent&, Window&, Context<Counter>&);
//
// The member function is called with, in order: the values bound when the
// handler was made, the handler's arguments before the window, the window, and
// the entity's context. It may leave out the window, and a handler of exactly
// one argument (a click, an action, a key) may call a function that does not
// take it:
//
//     void Counter::reset(Context<Counter>&);         // on_click(cx.listener(&Counter::reset))
//     void Counter::add(int n, Context<Counter>&);    // on_click(cx.listener(&Counter::add, 5))
//
// The handler holds the entity weakly: once the entity is gone it does nothing.
// What the member function returns is dropped. Member templates that need the
// App are defined in app.h.

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ui/app/entity.h"

namespace ui {

class Window;

namespace detail {

template <class... X>
struct TypeList {};

// How a listener calls its member function for one list of handler arguments.
enum class ListenerCall { None, Full, NoWindow, NoEvent, NoEventNoWindow };

template <class T, class M, class Bound, class Events>
struct ListenerCallOf;

template <class T, class M, class... Bound, class... Events>
struct ListenerCallOf<T, M, TypeList<Bound...>, TypeList<Events...>> {
    template <class... X>
    static constexpr bool takes = std::is_invocable_v<const M&, T&, const Bound&..., X...>;
    static constexpr bool one_event = sizeof...(Events) == 1;
    static constexpr ListenerCall value = takes<Events&..., Window&, Context<T>&>    ? ListenerCall::Full
                                          : takes<Events&..., Context<T>&>           ? ListenerCall::NoWindow
                                          : one_event && takes<Window&, Context<T>&> ? ListenerCall::NoEvent
                                          : one_event && takes<Context<T>&>          ? ListenerCall::NoEventNoWindow
                                                                                     : ListenerCall::None;
};

// The handler's arguments are the event's, then `Window&` and `App&`.
template <class... A>
struct HandlerArgs {
    static constexpr size_t events = sizeof...(A) - 2;
    using All = std::tuple<A...>;
    template <size_t... I>
    static TypeList<std::tuple_element_t<I, All>...> take(std::index_sequence<I...>);
    using Events = decltype(take(std::make_index_sequence<events>{}));
    static constexpr bool ends_with_window_and_app = std::is_same_v<std::tuple_element_t<events, All>, Window&> &&
                                                     std::is_same_v<std::tuple_element_t<events + 1, All>, App&>;
};

template <class T, class M, class Bound, class... A>
constexpr ListenerCall listener_call() {
    if constexpr (sizeof...(A) < 2) {
        return ListenerCall::None;
    } else if constexpr (!HandlerArgs<A...>::ends_with_window_and_app) {
        return ListenerCall::None;
    } else {
        return ListenerCallOf<T, M, Bound, typename HandlerArgs<A...>::Events>::value;
    }
}

}  // namespace detail

template <class T, class M, class... Bound>
class Listener {
public:
    Listener(WeakEntity<T> self, M method, std::tuple<Bound...> bound)
        : self_(std::move(self)), method_(method), bound_(std::move(bound)) {}

    template <class... A>
    requires(detail::listener_call<T, M, detail::TypeList<Bound...>, A&&...>() != detail::ListenerCall::None) void
    operator()(A&&... a) const {
        constexpr detail::ListenerCall call = detail::listener_call<T, M, detail::TypeList<Bound...>, A&&...>();
        constexpr size_t events = sizeof...(A) - 2;
        auto args = std::forward_as_tuple(a...);
        Window& window = std::get<events>(args);
        App& app = std::get<events + 1>(args);
        auto entity = self_.upgrade();
        if (!entity) return;
        entity->update(app, [&](T& value, Context<T>& cx) {
            std::apply(
                [&](const Bound&... bound) {
                    [&]<size_t... I>(std::index_sequence<I...>) {
                        using enum detail::ListenerCall;
                        if constexpr (call == Full) {
                            static_cast<void>(std::invoke(method_, value, bound..., std::get<I>(args)..., window, cx));
                        } else if constexpr (call == NoWindow) {
                            static_cast<void>(std::invoke(method_, value, bound..., std::get<I>(args)..., cx));
                        } else if constexpr (call == NoEvent) {
                            static_cast<void>(std::invoke(method_, value, bound..., window, cx));
                        } else {
                            static_cast<void>(std::invoke(method_, value, bound..., cx));
                        }
                    }
                    (std::make_index_sequence<events>{});
                },
                bound_);
        });
    }

private:
    WeakEntity<T> self_;
    M method_;
    std::tuple<Bound...> bound_;
};

// A handler that calls `method` on the entity behind `self` (see above). Views
// make theirs with Context::listener; this is for code that holds only the handle.
template <class T, class M, class... Bound>
requires std::is_member_function_pointer_v<M> Listener<T, M, std::decay_t<Bound>...> listener(WeakEntity<T> self,
                                                                                              M method,
                                                                                              Bound&&... bound) {
    return Listener<T, M, std::decay_t<Bound>...>(std::move(self), method,
                                                  std::tuple<std::decay_t<Bound>...>(std::forward<Bound>(bound)...));
}

}  // namespace ui

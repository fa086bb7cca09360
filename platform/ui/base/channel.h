#pragma once
// An unbounded channel from any thread to a task on the UI thread. A send from
// another thread (a reader thread) wakes the UI loop through the dispatcher, so
// this is how outside threads hand work to the UI. The receiving task writes
// `auto item = co_await rx.recv();` and gets std::nullopt once every sender is
// gone and the queue is empty; try_recv() takes what is already there, so a
// task can drain a batch after the first item.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "ui/base/task.h"

namespace ui {

namespace detail {

template <class T>
struct ChannelState {
    std::mutex mutex;
    std::deque<T> items;
    std::size_t senders = 1;
    bool receiver_alive = true;
    Runnable waiter;  // resumes the receiving coroutine
    std::weak_ptr<Dispatcher> waiter_dispatcher;

    // Queues `item` and wakes the receiver; false when the receiver is gone, or
    // when `while_open` and every Sender is.
    bool push(T item, bool while_open) {
        Runnable job;
        std::weak_ptr<Dispatcher> d;
        {
            std::lock_guard lock(mutex);
            if (!receiver_alive || (while_open && senders == 0)) return false;
            items.push_back(std::move(item));
            job = std::move(waiter);
            d = waiter_dispatcher;
        }
        wake(std::move(job), d);
        return true;
    }

    // Called with the lock released: hands the waiter to the UI thread.
    static void wake(Runnable waiter, const std::weak_ptr<Dispatcher>& weak) {
        if (!waiter) return;
        if (auto d = weak.lock()) d->dispatch_main(std::move(waiter));
    }
};

}  // namespace detail

template <class T>
class WeakSender;

template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
    Sender(const Sender& other) : state_(other.state_) {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { close(); }

    // Queues `item`; false when the receiver is gone (the item is dropped).
    bool send(T item) const { return state_ && state_->push(std::move(item), false); }

    // A sender that does not keep the channel open.
    WeakSender<T> weak() const;

    // Drops this sender now; the receiver sees the end once all are closed.
    void close() {
        if (!state_) return;
        Runnable waiter;
        std::weak_ptr<Dispatcher> d;
        {
            std::lock_guard lock(state_->mutex);
            if (--state_->senders == 0) {
                waiter = std::move(state_->waiter);
                d = state_->waiter_dispatcher;
            }
        }
        detail::ChannelState<T>::wake(std::move(waiter), d);
        state_.reset();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

// Sends while some Sender is still open; the receiver sees the end once every
// Sender is gone, however many of these remain.
template <class T>
class WeakSender {
public:
    WeakSender() = default;

    // Queues `item`; false when the receiver or every Sender is gone (the item is dropped).
    bool send(T item) const {
        auto state = state_.lock();
        return state && state->push(std::move(item), true);
    }

private:
    friend class Sender<T>;
    explicit WeakSender(std::weak_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
    std::weak_ptr<detail::ChannelState<T>> state_;
};

template <class T>
WeakSender<T> Sender<T>::weak() const {
    return WeakSender<T>(state_);
}

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        if (!state_) return;
        std::deque<T> dropped;
        std::lock_guard lock(state_->mutex);
        state_->receiver_alive = false;
        state_->waiter = nullptr;
        dropped.swap(state_->items);
    }

    std::optional<T> try_recv() {
        std::lock_guard lock(state_->mutex);
        if (state_->items.empty()) return std::nullopt;
        T item = std::move(state_->items.front());
        state_->items.pop_front();
        return item;
    }

    // Every sender is gone and nothing is left to read.
    bool is_closed() const {
        std::lock_guard lock(state_->mutex);
        return state_->senders == 0 && state_->items.empty();
    }

    class RecvAwaiter {
    public:
        explicit RecvAwaiter(detail::ChannelState<T>* s) : state_(s) {}
        bool await_ready() const {
            std::lock_guard lock(state_->mutex);
            return !state_->items.empty() || state_->senders == 0;
        }
        template <detail::FrameworkPromise P>
        bool await_suspend(std::coroutine_handle<P> h) {
            detail::TaskStateBase& outer = *h.promise().state_base;
            std::lock_guard lock(state_->mutex);
            if (!state_->items.empty() || state_->senders == 0) return false;
            state_->waiter = detail::resume_job(outer);
            state_->waiter_dispatcher = outer.dispatcher();
            return true;
        }
        std::optional<T> await_resume() {
            std::lock_guard lock(state_->mutex);
            if (state_->items.empty()) return std::nullopt;
            T item = std::move(state_->items.front());
            state_->items.pop_front();
            return item;
        }

    private:
        detail::ChannelState<T>* state_;
    };

    // `co_await rx.recv()`: the next item, or std::nullopt when the channel ended.
    RecvAwaiter recv() { return RecvAwaiter(state_.get()); }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
    auto s = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(s), Receiver<T>(s)};
}

}  // namespace ui

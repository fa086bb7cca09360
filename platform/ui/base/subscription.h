#pragma once
// Subscriptions are owned values: destroying one ends the observation it stands
// for; detach() keeps the observation for the life of the App. Owners keep them
// in a field, so an observation ends with its owner.
//
// SubscriberSet is the registry behind them: callbacks grouped by a key, called
// from a snapshot so that callbacks may add or end subscriptions (their own too)
// while they run.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
    Subscription(Subscription&& other) noexcept : unsubscribe_(std::exchange(other.unsubscribe_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            end();
            unsubscribe_ = std::exchange(other.unsubscribe_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { end(); }

    // Keeps the observation alive for as long as the App.
    void detach() { unsubscribe_ = nullptr; }

private:
    void end() {
        if (auto f = std::exchange(unsubscribe_, {})) f();
    }

    std::function<void()> unsubscribe_;
};

template <class Key, class Callback>
class SubscriberSet {
public:
    SubscriberSet() : impl_(std::make_shared<Impl>()) {}

    // Adds `callback` under `key`; the subscription removes it when destroyed.
    Subscription insert(Key key, Callback callback) {
        const uint64_t id = ++impl_->next_id;
        impl_->entries[key].emplace(id, std::make_shared<Callback>(std::move(callback)));
        std::weak_ptr<Impl> weak = impl_;
        return Subscription([weak, key, id] {
            if (auto impl = weak.lock()) impl->remove(key, id);
        });
    }

    // The callbacks under `key` at this moment, in the order they were added.
    // Callbacks removed while an earlier one runs are skipped by `still_there`.
    std::vector<std::pair<uint64_t, std::shared_ptr<Callback>>> snapshot(const Key& key) const {
        std::vector<std::pair<uint64_t, std::shared_ptr<Callback>>> out;
        auto it = impl_->entries.find(key);
        if (it == impl_->entries.end()) return out;
        out.reserve(it->second.size());
        for (const auto& [id, cb] : it->second) out.emplace_back(id, cb);
        return out;
    }

    bool still_there(const Key& key, uint64_t id) const {
        auto it = impl_->entries.find(key);
        return it != impl_->entries.end() && it->second.contains(id);
    }

    void remove(const Key& key, uint64_t id) { impl_->remove(key, id); }
    void remove_key(const Key& key) { impl_->entries.erase(key); }
    bool has_key(const Key& key) const { return impl_->entries.contains(key); }
    std::size_t size(const Key& key) const {
        auto it = impl_->entries.find(key);
        return it == impl_->entries.end() ? 0 : it->second.size();
    }

    // Calls every callback under `key`; a callback returning false is removed
    // (its owner is gone). Callbacks added during the call are not called.
    template <class... Args>
    void retain_call(const Key& key, Args&&... args) {
        for (auto& [id, cb] : snapshot(key)) {
            if (!still_there(key, id)) continue;
            if (!(*cb)(args...)) remove(key, id);
        }
    }

private:
    struct Impl {
        uint64_t next_id = 0;
        std::map<Key, std::map<uint64_t, std::shared_ptr<Callback>>> entries;

        void remove(const Key& key, uint64_t id) {
            auto it = entries.find(key);
            if (it == entries.end()) return;
            it->second.erase(id);
            if (it->second.empty()) entries.erase(it);
        }
    };

    std::shared_ptr<Impl> impl_;
};

}  // namespace ui

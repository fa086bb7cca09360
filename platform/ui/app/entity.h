#pragma once
// Entities: the state objects of views and models. An entity is created by the
// App (App::new_entity) and reached through handles: Entity<T> keeps it alive,
// WeakEntity<T> does not. When the last Entity<T> goes, the value is destroyed
// at once, and with it the subscriptions and tasks it holds; the App forgets the
// observers of that entity.
//
// Reading and changing go through the App so that effects (notifications,
// events) are queued and delivered after the outermost update returns:
//
//     int n = counter.read(cx).value;
//     counter.update(cx, [](Counter& c, Context<Counter>& cx) { ++c.value; cx.notify(); });
//
// An entity cannot be updated while it is already being updated (that would be
// re-entrant); trying is a programming error that stops the program. All of
// this is UI-thread only. The member templates are defined in app.h.

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include <fmt/format.h>

#include "ui/base/error.h"

namespace ui {

class App;
class AsyncApp;
template <class T>
class Context;

struct EntityId {
    uint64_t value = 0;
    friend auto operator<=>(const EntityId&, const EntityId&) = default;
};

namespace detail {

class EntityCellBase : public std::enable_shared_from_this<EntityCellBase> {
public:
    EntityCellBase(EntityId id, std::type_index type, std::weak_ptr<App> app)
        : id_(id), type_(type), app_(std::move(app)) {}
    EntityCellBase(const EntityCellBase&) = delete;
    EntityCellBase& operator=(const EntityCellBase&) = delete;
    virtual ~EntityCellBase();

    EntityId id() const { return id_; }
    std::type_index type() const { return type_; }
    bool leased() const { return leased_; }
    void set_leased(bool v) { leased_ = v; }

protected:
    // Destroys the value first, so that its destructor still sees a live cell,
    // then tells the App the entity is gone.
    void released();

private:
    EntityId id_;
    std::type_index type_;
    std::weak_ptr<App> app_;
    bool leased_ = false;
    bool released_ = false;
};

template <class T>
class EntityCell final : public EntityCellBase {
public:
    using EntityCellBase::EntityCellBase;
    ~EntityCell() override {
        value.reset();
        released();
    }
    std::optional<T> value;
};

}  // namespace detail

template <class T>
class WeakEntity;

// A type-erased strong handle (a window's root view, a list of mixed views).
class AnyEntity {
public:
    AnyEntity() = default;
    explicit AnyEntity(std::shared_ptr<detail::EntityCellBase> cell) : cell_(std::move(cell)) {}

    EntityId id() const { return cell_ ? cell_->id() : EntityId{}; }
    std::type_index type() const { return cell_ ? cell_->type() : std::type_index(typeid(void)); }
    template <class T>
    bool is() const {
        return cell_ && cell_->type() == std::type_index(typeid(T));
    }
    explicit operator bool() const { return cell_ != nullptr; }
    const std::shared_ptr<detail::EntityCellBase>& cell() const { return cell_; }

    friend bool operator==(const AnyEntity& a, const AnyEntity& b) { return a.cell_ == b.cell_; }

private:
    std::shared_ptr<detail::EntityCellBase> cell_;
};

template <class T>
class Entity {
public:
    Entity() = default;
    explicit Entity(std::shared_ptr<detail::EntityCell<T>> cell) : cell_(std::move(cell)) {}

    EntityId id() const { return cell_ ? cell_->id() : EntityId{}; }
    explicit operator bool() const { return cell_ != nullptr; }
    WeakEntity<T> downgrade() const;
    AnyEntity any() const { return AnyEntity(cell_); }

    // The value, for reading. Valid until the next update of the App.
    const T& read(const App& app) const;
    // Runs `f(T&, Context<T>&)` as an update of this entity; returns what `f`
    // returns. Effects are delivered after the outermost update.
    template <class F>
    decltype(auto) update(App& app, F&& f) const;

    // Tries to take a type-erased handle back to its type.
    static std::optional<Entity<T>> from_any(const AnyEntity& any) {
        if (!any.is<T>()) return std::nullopt;
        return Entity<T>(std::static_pointer_cast<detail::EntityCell<T>>(any.cell()));
    }

    friend bool operator==(const Entity& a, const Entity& b) { return a.cell_ == b.cell_; }
    const std::shared_ptr<detail::EntityCell<T>>& cell() const { return cell_; }

private:
    std::shared_ptr<detail::EntityCell<T>> cell_;
};

template <class T>
class WeakEntity {
public:
    WeakEntity() = default;
    WeakEntity(const std::weak_ptr<detail::EntityCell<T>>& cell, EntityId id) : cell_(cell), id_(id) {}

    EntityId id() const { return id_; }
    std::optional<Entity<T>> upgrade() const {
        if (auto c = cell_.lock()) return Entity<T>(std::move(c));
        return std::nullopt;
    }
    bool alive() const { return !cell_.expired(); }

    // Updates the entity when it still exists; otherwise the error
    // "entity released". From a task, pass the task's AsyncApp.
    template <class F>
    auto update(App& app, F&& f) const;
    template <class F>
    auto update(AsyncApp& cx, F&& f) const;
    // Reads the entity with `f(const T&, const App&)` when it still exists.
    template <class F>
    auto read_with(const App& app, F&& f) const;

    friend bool operator==(const WeakEntity& a, const WeakEntity& b) { return a.id_ == b.id_; }

private:
    std::weak_ptr<detail::EntityCell<T>> cell_;
    EntityId id_;
};

template <class T>
WeakEntity<T> Entity<T>::downgrade() const {
    return WeakEntity<T>(cell_, id());
}

}  // namespace ui

template <>
struct std::hash<ui::EntityId> {
    std::size_t operator()(const ui::EntityId& id) const noexcept { return std::hash<uint64_t>{}(id.value); }
};

template <>
struct fmt::formatter<ui::EntityId> : fmt::formatter<uint64_t> {
    auto format(const ui::EntityId& id, fmt::format_context& ctx) const {
        return fmt::formatter<uint64_t>::format(id.value, ctx);
    }
};

#pragma once
// Actions: named commands that key bindings, menus and code dispatch. Every
// action type is registered by name ("app::NewSession") with a builder
// from optional JSON data, so key maps can name it. A type is declared and
// registered like this:
//
//     struct NewSession : ui::ActionBase<NewSession> {
//         static constexpr std::string_view kName = "app::NewSession";
//     };
//     UI_REGISTER_ACTION(NewSession);   // at namespace scope, in a .cpp file
//
// An action without fields ignores any data it is built from. An action with
// fields compares by its operator== and is built by a static
//     ui::Result<T> from_json(const nlohmann::json* data)
// when it has one; without one, building it from a key map fails with
// "{name} cannot be built from JSON". An optional `kDocumentation` string and
// `kDeprecatedAliases` (array of names) are picked up too.
//
// Registration runs at program load. A registration object in a .cpp that
// nothing else references can be dropped by the linker from a static library:
// register an action in the file that also handles or binds it.

#include <array>
#include <concepts>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/base/error.h"

namespace ui {

class Action {
public:
    virtual ~Action() = default;

    virtual std::string_view name() const = 0;
    virtual std::type_index type() const = 0;
    // Same type and equal values.
    virtual bool equals(const Action& other) const = 0;
    virtual std::unique_ptr<Action> clone() const = 0;

    template <class A>
    bool is() const {
        return type() == std::type_index(typeid(A));
    }
    // A checked cast after the exact type's test: with a static_cast GCC, seeing
    // both an action's size and the cast's, may warn of an out-of-bounds read on
    // the branch the test rules out.
    template <class A>
    const A* as() const {
        return is<A>() ? dynamic_cast<const A*>(this) : nullptr;
    }
};

namespace detail {
// An action type that adds no fields to its base.
template <class A>
constexpr bool is_unit_action_v = sizeof(A) == sizeof(Action);
}  // namespace detail

template <class Derived>
class ActionBase : public Action {
public:
    // Lets a derived action default its operator== over its own fields.
    friend constexpr bool operator==(const ActionBase&, const ActionBase&) { return true; }

    std::string_view name() const override { return Derived::kName; }
    std::type_index type() const override { return std::type_index(typeid(Derived)); }
    bool equals(const Action& other) const override {
        const Derived* o = other.as<Derived>();
        if (o == nullptr) return false;
        if constexpr (detail::is_unit_action_v<Derived> || !std::equality_comparable<Derived>) {
            static_assert(detail::is_unit_action_v<Derived> || std::equality_comparable<Derived>,
                          "an action with fields needs operator==");
            return true;
        } else {
            return static_cast<const Derived&>(*this) == *o;
        }
    }
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// The no-op action. Bound to a keystroke in a context, it masks the bindings of
// outer contexts for that keystroke: nothing is dispatched and the key goes on to
// the focused element's own key handling.
struct NoAction : ActionBase<NoAction> {
    static constexpr std::string_view kName = "ui::NoAction";
};

using ActionBuilder = std::function<Result<std::unique_ptr<Action>>(const nlohmann::json* data)>;

struct ActionInfo {
    std::string name;
    std::type_index type;
    ActionBuilder build;
    std::string documentation;
    std::vector<std::string> deprecated_aliases;
};

class ActionRegistry {
public:
    // The process-wide registry that static registrations fill.
    static ActionRegistry& global();

    // Registering a name twice is a programming error and stops the program.
    void add(ActionInfo info);
    template <class A>
    void add();

    // Builds the action called `name` (or one of its old names) from `data`
    // (null: none). Unknown names fail with "unknown action \"name\"".
    Result<std::unique_ptr<Action>> build(std::string_view name, const nlohmann::json* data = nullptr) const;
    // The same from JSON text; malformed JSON fails with "action data for
    // name is not valid JSON: ...".
    Result<std::unique_ptr<Action>> build_from_text(std::string_view name, std::string_view json_text) const;

    const ActionInfo* find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    // All registered names, sorted.
    std::vector<std::string> names() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const ActionInfo>> by_name_;  // names and aliases
    std::vector<std::shared_ptr<const ActionInfo>> infos_;
};

namespace detail {
template <class A>
concept HasFromJson = requires(const nlohmann::json* j) {
    { A::from_json(j) } -> std::same_as<Result<A>>;
};
template <class A>
concept HasDocumentation = requires {
    std::string_view(A::kDocumentation);
};
template <class A>
concept HasAliases = requires {
    A::kDeprecatedAliases.size();
};
}  // namespace detail

template <class A>
void ActionRegistry::add() {
    ActionInfo info{std::string(A::kName), std::type_index(typeid(A)), nullptr, {}, {}};
    info.build = [](const nlohmann::json* data) -> Result<std::unique_ptr<Action>> {
        if constexpr (detail::HasFromJson<A>) {
            auto built = A::from_json(data);
            if (!built) return fail(std::move(built.error()));
            return std::make_unique<A>(std::move(*built));
        } else if constexpr (detail::is_unit_action_v<A> && std::is_default_constructible_v<A>) {
            (void)data;
            return std::make_unique<A>();
        } else {
            (void)data;
            return fail("{} cannot be built from JSON", A::kName);
        }
    };
    if constexpr (detail::HasDocumentation<A>) info.documentation = std::string(A::kDocumentation);
    if constexpr (detail::HasAliases<A>) {
        for (const auto& alias : A::kDeprecatedAliases) info.deprecated_aliases.emplace_back(alias);
    }
    add(std::move(info));
}

template <class A>
struct RegisterAction {
    RegisterAction() { ActionRegistry::global().add<A>(); }
};

}  // namespace ui

#define UI_REGISTER_ACTION_CAT2(a, b) a##b
#define UI_REGISTER_ACTION_CAT(a, b) UI_REGISTER_ACTION_CAT2(a, b)
// Registers action type `Type` with the global registry at program load.
#define UI_REGISTER_ACTION(Type) \
    static const ::ui::RegisterAction<Type> UI_REGISTER_ACTION_CAT(ui_register_action_, __COUNTER__) {}

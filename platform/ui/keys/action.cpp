/*
 * Keeps the registered actions behind a mutex and builds them by name. Adding files one shared
 * record under its name and its aliases, so an old name reaches the same builder. Builders run
 * after the lookup has released the lock.
 */
#include "ui/keys/action.h"

#include <algorithm>

#include "ui/base/fatal.h"

namespace ui {

UI_REGISTER_ACTION(NoAction);

ActionRegistry& ActionRegistry::global() {
    // Created on the first call, so static registrations in other files can run in whatever order
    // they load.
    static ActionRegistry registry;
    return registry;
}

void ActionRegistry::add(ActionInfo info) {
    std::lock_guard lock(mutex_);
    auto shared = std::make_shared<const ActionInfo>(std::move(info));
    auto claim = [&](const std::string& name) {
        // Names and aliases share one map, so an alias clashing with another action's name also
        // stops here.
        if (!by_name_.emplace(name, shared).second) fatal(fmt::format("action {} is registered twice", name));
    };
    claim(shared->name);
    for (const auto& alias : shared->deprecated_aliases) claim(alias);
    infos_.push_back(std::move(shared));
}

const ActionInfo* ActionRegistry::find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = by_name_.find(std::string(name));
    // The pointer outlives the lock because records are never removed.
    return it == by_name_.end() ? nullptr : it->second.get();
}

Result<std::unique_ptr<Action>> ActionRegistry::build(std::string_view name, const nlohmann::json* data) const {
    const ActionInfo* info = find(name);
    if (info == nullptr) return fail("unknown action \"{}\"", name);
    return info->build(data);
}

Result<std::unique_ptr<Action>> ActionRegistry::build_from_text(std::string_view name,
                                                                std::string_view json_text) const {
    if (find(name) == nullptr) return fail("unknown action \"{}\"", name);
    auto data = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (data.is_discarded()) return fail("action data for {} is not valid JSON", name);
    return build(name, &data);
}

std::vector<std::string> ActionRegistry::names() const {
    std::vector<std::string> out;
    {
        std::lock_guard lock(mutex_);
        out.reserve(infos_.size());
        // Reads infos_, not by_name_, to leave aliases out.
        for (const auto& info : infos_) out.push_back(info->name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace ui

/*
 * Queues the effects an update causes and delivers them once the outermost update has returned. An
 * UpdateScope raises update_depth_ on entry; when the last one ends, flush_effects pops the queue
 * from the front and apply turns each effect into calls on the matching subscribers. Closing a
 * window and forgetting a released entity take the same queue, so they keep their order relative
 * to notifications and events queued earlier.
 */
#include "ui/app/app.h"
#include "ui/element/window.h"

namespace ui {

void Waker::post(std::move_only_function<void(App&)> job) const {
    // The App is locked only when the job runs on the main thread, so a post never prolongs its
    // life; the handle `a` then holds it until the job and the effects it caused are done.
    dispatcher_->dispatch_main([app = app_, job = std::move(job)]() mutable {
        if (auto a = app.lock()) a->update([&](App& cx) { job(cx); });
    });
}

detail::EntityCellBase::~EntityCellBase() = default;

void detail::EntityCellBase::released() {
    if (released_) return;
    released_ = true;
    // While ~App runs, the weak handle has already expired, so entities dropped by its clears
    // queue nothing.
    if (auto app = app_.lock()) app->entity_released(id_);
}

std::shared_ptr<App> App::create(std::shared_ptr<Platform> platform, std::shared_ptr<const AssetSource> assets) {
    return std::make_shared<App>(Private{}, std::move(platform), std::move(assets));
}

App::App(Private, std::shared_ptr<Platform> platform, std::shared_ptr<const AssetSource> assets)
    : platform_(std::move(platform)),
      assets_(std::move(assets)),
      foreground_(platform_->dispatcher()),
      background_(platform_->dispatcher()) {}

App::~App() {
    // Windows and globals may hold entities and tasks; they go first, while the
    // registries they unsubscribe from still exist.
    windows_.clear();
    globals_.clear();
    effects_.clear();
    foreground_.dispatcher()->drop_adopted();
    foreground_.dispatcher()->drop_queued();
}

void App::run(std::move_only_function<void(App&)> on_launch) {
    // The callback captures a bare `this`: the caller must hold the App for as long as the
    // platform may call it.
    platform_->run([this, on_launch = std::move(on_launch)]() mutable { update([&](App& cx) { on_launch(cx); }); });
}

void App::quit() { platform_->quit(); }

void App::defer(std::move_only_function<void(App&)> f) {
    UpdateScope scope(*this);
    push_effect(DeferEffect{std::make_shared<std::move_only_function<void(App&)>>(std::move(f))});
}

void App::notify(EntityId id) {
    UpdateScope scope(*this);
    // Three calls for one entity before delivery queue a single effect, at the place of the first.
    if (pending_notifications_.insert(id).second) push_effect(NotifyEffect{id});
}

AsyncApp App::to_async() { return AsyncApp(weak_from_this(), foreground_, background_); }

Waker App::waker() { return Waker(foreground_.dispatcher(), weak_from_this()); }

void App::push_effect(Effect effect) {
    if (std::holds_alternative<GlobalEffect>(effect)) ++global_changes_;
    effects_.push_back(std::move(effect));
}

void App::flush_effects() {
    // A finished effect is destroyed at depth 0 and may drop the last handle to an entity;
    // entity_released then calls back in here, and the running loop picks up the new effect.
    if (flushing_) return;
    flushing_ = true;
    // Each effect runs inside an update of its own, so what it causes is queued
    // behind it and delivered by this same loop.
    while (!effects_.empty()) {
        Effect effect = std::move(effects_.front());
        effects_.pop_front();
        // With the depth at 1, an update made by a handler goes to 2 and back to 1, so it cannot
        // start a flush.
        ++update_depth_;
        apply(effect);
        --update_depth_;
    }
    flushing_ = false;
}

void App::apply(Effect& effect) {
    std::visit(
        [&](auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, NotifyEffect>) {
                // Erased before the observers run, so a notify made by one of them queues a new
                // delivery instead of being taken for a duplicate.
                pending_notifications_.erase(e.id);
                observers_.retain_call(e.id, *this);
            } else if constexpr (std::is_same_v<E, EmitEffect>) {
                event_listeners_.retain_call(e.emitter, e.type, e.event.get(), *this);
            } else if constexpr (std::is_same_v<E, GlobalEffect>) {
                global_observers_.retain_call(e.type, *this);
            } else if constexpr (std::is_same_v<E, DeferEffect>) {
                (*e.job)(*this);
            } else if constexpr (std::is_same_v<E, WindowClosedEffect>) {
                // The entry leaves the map before it is destroyed, so destructors that ask for
                // this id find no window.
                std::optional<WindowEntry> closing;
                if (auto it = windows_.find(e.id); it != windows_.end()) {
                    closing = std::move(it->second);
                    windows_.erase(it);
                }
                // A window removed twice in one update queues two effects; the second stops here
                // and the observers run once.
                if (!closing) return;
                closing.reset();  // the window's views go before the observers look
                for (auto& [id, cb] : window_closed_observers_.snapshot(0)) {
                    // An earlier callback may have ended this subscription after the snapshot was
                    // taken.
                    if (window_closed_observers_.still_there(0, id)) (*cb)(*this);
                }
            } else if constexpr (std::is_same_v<E, ReleaseEffect>) {
                observers_.remove_key(e.id);
                event_listeners_.remove_key(e.id);
                pending_notifications_.erase(e.id);
            }
        },
        effect);
}

void App::entity_released(EntityId id) {
    // Observers of a released entity are forgotten after the effects already
    // queued for it (an event emitted just before the release still arrives to
    // listeners whose owners live).
    push_effect(ReleaseEffect{id});
    // Outside an update no scope will end to drain the queue, so it is done here.
    if (update_depth_ == 0) flush_effects();
}

void App::missing_global(const char* type_name) {
    fatal(fmt::format("global {} is not set, or is being updated", type_name));
}

void App::entity_leased(EntityId id) { fatal(fmt::format("entity {} is updated while it is being updated", id)); }

bool App::dispatch_app_action(const Action& action) {
    UpdateScope scope(*this);
    const std::type_index type = action.type();
    bool handled = false;
    for (auto& [id, cb] : action_handlers_.snapshot(type)) {
        if (!action_handlers_.still_there(type, id)) continue;
        (*cb)(action, *this);
        handled = true;
    }
    return handled;
}

bool App::has_app_action_handler(std::type_index action) const { return action_handlers_.has_key(action); }

WindowId App::add_window(std::shared_ptr<Window> window) {
    // Ids start at 1 and are not reused after a window closes.
    WindowId id{++last_window_id_};
    windows_.emplace(id, WindowEntry{std::move(window), std::nullopt});
    return id;
}

void App::run_update(const std::function<void(App&)>& f) {
    UpdateScope scope(*this);
    f(*this);
}

void App::run_after_update(std::function<void(App&)> f) { defer(std::move(f)); }

void App::set_window_root(WindowId id, AnyEntity root) {
    if (auto it = windows_.find(id); it != windows_.end()) it->second.root = std::move(root);
}

void App::remove_window(WindowId id) {
    UpdateScope scope(*this);
    push_effect(WindowClosedEffect{id});
}

bool App::request_close_window(WindowId id) {
    // This handle keeps the window alive through the hook, even if the hook's own update closes
    // it.
    auto w = window(id);
    if (!w) return false;
    const bool allowed = update([&](App& cx) { return w->should_close(cx); });
    if (allowed) remove_window(id);
    return allowed;
}

std::vector<WindowId> App::window_ids() const {
    std::vector<WindowId> out;
    out.reserve(windows_.size());
    for (const auto& [id, w] : windows_) out.push_back(id);
    return out;
}

std::shared_ptr<Window> App::window(WindowId id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.window;
}

std::optional<AnyEntity> App::window_root(WindowId id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? std::nullopt : it->second.root;
}

Subscription App::on_window_closed(std::function<void(App&)> f) {
    return window_closed_observers_.insert(0, std::move(f));
}

}  // namespace ui

#include "src/pet/pet.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "src/services/services.h"
#include "src/settings/store.h"
#include "ui/app/app.h"
#include "ui/app/windows.h"
#include "ui/base/log.h"
#include "ui/element/canvas.h"
#include "ui/element/div.h"
#include "ui/element/window.h"

namespace nuvoterminal::pet {

namespace {

double seconds(Pet::Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Calm while no workspace publishes its sessions' looks.
look::Mood mood_of(const ui::WeakEntity<sessions::Looks>& looks, const ui::App& cx) {
    auto published = looks.upgrade();
    return published ? look::mood(published->read(cx).sessions) : look::Mood::Calm;
}

}  // namespace

float dragged_left(float left_at_press, float x_at_press, float x, float width) {
    float most = std::floor(std::max(width - kSize.width, 0.0f));
    float left = std::round(left_at_press + x - x_at_press);
    return std::clamp(left, 0.0f, most);
}

Pet::Pet(Init init)
    : eased_at_(init.now),
      mood_since_(init.now),
      opened_at_(init.now),
      rig_(std::make_shared<const rig::Rig>()),
      main_(std::move(init.main)),
      left_(init.left),
      mood_(init.mood) {}

void Pet::keep(std::unique_ptr<Keeper> keeper, ui::Context<Pet>& cx) {
    keeper_ = std::move(keeper);
    // The first place is where she opens, not a move.
    if (auto edge = keeper_->place(left_))
        edge_ = *edge;
    else
        ui::log::error(kTarget, "{}", edge.error().alternate());
    if (keeper_->follows_by_itself()) return;
    follow_task_ = cx.spawn([](ui::WeakEntity<Pet> self, ui::AsyncApp acx) -> ui::Task<void> {
        for (;;) {
            co_await acx.timer(std::chrono::milliseconds(500));
            if (!self.update(acx, [](Pet& pet, ui::Context<Pet>&) { pet.place(); })) co_return;
        }
    });
}

void Pet::place() {
    if (!keeper_) return;
    auto edge = keeper_->place(left_);
    if (!edge) {
        ui::log::error(kTarget, "{}", edge.error().alternate());
        return;
    }
    if (*edge != edge_) {
        ui::log::info(kTarget, "pet: Nuvo moves to the pane's {} edge", name(*edge));
        edge_ = *edge;
    }
}

void Pet::show(look::Mood mood, ui::Context<Pet>& cx) {
    if (mood == mood_) return;
    ui::log::debug(kTarget, "pet: Nuvo feels {}, was {}", look::name(mood), look::name(mood_));
    const auto now = cx.clock().now();
    mood_ = mood;
    mood_since_ = now;
    ease(now);
    cx.notify();
}

void Pet::ease(Clock::time_point now) {
    from_ = shown_;
    eased_at_ = now;
}

std::optional<float> Pet::pointer_x(ui::Point in_window) const {
    // On the screen when it can be had: her window moves under the pointer during a drag.
    if (keeper_)
        if (auto x = keeper_->pointer_x()) return x;
    return in_window.x;
}

void Pet::press(ui::Point in_window, ui::Context<Pet>& cx) {
    ui::log::debug(kTarget, "pet: Nuvo is pressed");
    const auto now = cx.clock().now();
    pressed_at_ = now;
    ease(now);
    // Where the press was, not where the pointer is now: by the time the
    // press is handled the pointer may have moved on, and the drag would lag it.
    std::optional<float> x = keeper_ ? keeper_->screen_x(in_window.x) : in_window.x;
    if (x) drag_ = std::pair{*x, left_};
    cx.notify();
}

void Pet::drag(ui::Point in_window, ui::Context<Pet>&) {
    if (!drag_ || !keeper_) return;
    auto width = keeper_->width();
    if (!width) {
        ui::log::debug(kTarget, "pet: the main window does not read: {}", width.error().alternate());
        return;
    }
    auto x = pointer_x(in_window);
    if (!x) return;
    left_ = dragged_left(drag_->second, drag_->first, *x, *width);
    place();
}

void Pet::drop(ui::Context<Pet>& cx) {
    if (!drag_) return;
    drag_.reset();
    const float stored = settings::store::SettingsStore::get(cx).settings().nuvo_left;
    if (left_ == stored) return;
    const float left = left_;
    auto saved = settings::store::SettingsStore::update(cx, [left](settings::Settings& s) { s.nuvo_left = left; });
    if (!saved) {
        ui::log::error(kTarget, "pet: where Nuvo stands is not kept: {}", saved.error().alternate());
        return;
    }
    ui::log::info(kTarget, "pet: Nuvo stands {} points in from the pane's left edge", left);
}

void Pet::animate(ui::Window& window, bool shown, ui::Context<Pet>& cx) {
    if (shown) {
        // Her window is paced at 30 frames a second; asking once a frame keeps her going.
        hidden_watch_.reset();
        window.request_animation_frame();
        return;
    }
    // No frames while she is not on screen: a look twice a second finds her
    // shown again, and the frame it asks for starts them anew.
    if (hidden_watch_) return;
    hidden_watch_ = cx.spawn([](ui::WeakEntity<Pet> self, ui::AsyncApp acx) -> ui::Task<void> {
        for (;;) {
            co_await acx.timer(kHiddenLook);
            if (!self.update(acx, [](Pet&, ui::Context<Pet>& c) { c.notify(); })) co_return;
        }
    });
}

void Pet::follow_drag(ui::Context<Pet>& cx) {
    if (!drag_ || !keeper_) return;
    // Where the keeper can tell, the button is read off the pointer each frame:
    // her window reshapes and moves under the pointer, and the toolkit may take
    // that for the pointer leaving her and drop the moves that follow.
    auto held = keeper_->left_button_held();
    if (!held) return;
    if (*held)
        drag({}, cx);
    else
        drop(cx);
}

ui::AnyElement Pet::render(ui::Window& window, ui::Context<Pet>& cx) {
    follow_drag(cx);
    const auto now = cx.clock().now();
    look::Pose pose = look::pose(mood_, pressed_at_.has_value(), seconds(now - mood_since_), seconds(now - opened_at_),
                                 pressed_at_ ? seconds(now - *pressed_at_) : 0);
    if (pose.act != act_) {
        ui::log::debug(kTarget, "pet: Nuvo goes from {} to {}", look::name(act_), look::name(pose.act));
        act_ = pose.act;
        ease(now);
    }
    if (from_) {
        const double w = seconds(now - eased_at_);
        if (w < look::kFadeSeconds)
            pose = look::blend(*from_, pose, w);
        else
            from_.reset();
    }
    shown_ = pose;
    const auto* pw = window.platform_window();
    const bool on_screen = !pw || pw->is_visible();
    animate(window, on_screen, cx);

    auto self = cx.weak_entity();
    auto canvas = ui::canvas(
        [](ui::Bounds, ui::Window&, ui::App&) -> std::any { return {}; },
        [rig = rig_, pose = std::move(pose), self, on_screen](ui::Bounds bounds, std::any&, ui::Window& w, ui::App&) {
            if (on_screen) {
                rig::SceneSurface surface(w.scene());
                rig->paint(pose, surface, {bounds.origin.x, bounds.origin.y + kTopRoom});
            }
            w.on_mouse_event([self](const ui::PlatformInput& in, ui::DispatchPhase phase, ui::Window&, ui::App& app) {
                if (phase != ui::DispatchPhase::Bubble) return;
                if (const auto* move = std::get_if<ui::MouseMoveEvent>(&in)) {
                    if (move->pressed_button != ui::MouseButton::Left) return;
                    (void)self.update(app, [&](Pet& p, ui::Context<Pet>& c) { p.drag(move->position, c); });
                } else if (const auto* up = std::get_if<ui::MouseUpEvent>(&in)) {
                    if (up->button != ui::MouseButton::Left) return;
                    (void)self.update(app, [](Pet& p, ui::Context<Pet>& c) { p.drop(c); });
                }
            });
        });
    canvas.size_full();
    return ui::AnyElement(
        ui::div()
            .id("nuvo")
            .size_full()
            .child(ui::AnyElement(std::move(canvas)))
            .on_mouse_down(ui::MouseButton::Left, [self](const ui::MouseDownEvent& e, ui::Window&, ui::App& app) {
                (void)self.update(app, [&](Pet& p, ui::Context<Pet>& c) { p.press(e.position, c); });
            }));
}

// ---- opening and following ----------------------------------------------

namespace {

// The follower's cell: her open window, if any.
struct Follower {
    struct State {
        std::optional<ui::WindowId> window;  // hers, while she is shown
        bool started = false;                // the main window's first frame is drawn
    };
    std::shared_ptr<State> state;
    std::shared_ptr<ui::Subscription> settings;
};

}  // namespace

std::shared_ptr<ui::Window> open_pet(const std::shared_ptr<ui::Window>& main,
                                     const ui::WeakEntity<sessions::Looks>& looks, ui::App& cx) {
    auto fail = [](const ui::Error& e) {
        ui::log::error(kTarget, "pet: Nuvo does not show: {}", e.alternate());
        return std::shared_ptr<ui::Window>();
    };
    const float left = settings::store::SettingsStore::get(cx).settings().nuvo_left;
    ui::PlatformWindow* main_pw = main ? main->platform_window() : nullptr;
    if (!main_pw) return fail(ui::Error("pet: the main window does not read"));
    ui::WindowPlatform* platform = services::get(cx).windows;
    if (!platform) return fail(ui::Error("pet: no platform opens windows"));

    // On X11 the service maps her once she stands in her place; elsewhere she
    // opens where she stands.
    const bool x11 = main_pw->x11_window() != 0;
    ui::Bounds area = main_pw->display() ? main_pw->display()->work_area : main_pw->bounds();
    ui::desktop::CompanionSpot spot = ui::desktop::companion_spot(main_pw->bounds(), area, left, kSize);
    ui::WindowOptions options{.title = "Nuvo",
                              .size = kSize,
                              .position = spot.origin,
                              .decorations = false,
                              .kind = ui::WindowKind::Utility,
                              .focus = false,
                              .show = !x11,
                              .resizable = false,
                              .background = ui::WindowBackground::Transparent,
                              .frame_interval = kFrameInterval};
    const look::Mood mood = mood_of(looks, cx);
    std::optional<ui::Entity<Pet>> pet;
    auto opened = ui::open_window(cx, *platform, options, [&](ui::Window& window) {
        pet = cx.new_entity<Pet>([&](ui::Context<Pet>& pcx) {
            return Pet(Pet::Init{.main = main, .left = left, .mood = mood, .now = pcx.clock().now()});
        });
        ui::set_root_view(window, *pet);
    });
    if (!opened) return fail(opened.error());
    std::shared_ptr<ui::Window> her = *opened;

    std::unique_ptr<Keeper> keeper;
    if (x11) {
        auto weak = pet->downgrade();
        auto kept = x11_keeper(*main, *her, cx, [weak](ui::App& app) {
            (void)weak.update(app, [](Pet& p, ui::Context<Pet>&) { p.place(); });
        });
        if (!kept) {
            close(her->id(), "as her window cannot be kept there", cx);
            return fail(kept.error());
        }
        keeper = std::move(*kept);
    } else {
        keeper = frame_keeper(main, her, platform);
    }
    const std::string how(keeper->how());
    pet->update(cx, [&](Pet& p, ui::Context<Pet>& pcx) {
        if (auto published = looks.upgrade()) {
            p.add_subscription(
                pcx.observe(*published, [](Pet& me, ui::Entity<sessions::Looks> now, ui::Context<Pet>& c) {
                    me.show(look::mood(now.read(c).sessions), c);
                }));
        }
        p.keep(std::move(keeper), pcx);
    });
    const Edge edge = pet->read(cx).edge();
    ui::log::info(kTarget, "pet: Nuvo peeks over the main window, {}, on the pane's {} edge, feeling {}", how,
                  name(edge), look::name(mood));
    return her;
}

void close(ui::WindowId window, std::string_view reason, ui::App& cx) {
    ui::log::info(kTarget, "pet: Nuvo goes, {}", reason);
    if (!cx.window(window)) {
        ui::log::debug(kTarget, "pet: her window had gone");
        return;
    }
    cx.remove_window(window);
}

void follow(const std::weak_ptr<ui::Window>& main, const ui::WeakEntity<sessions::Looks>& looks, ui::App& cx) {
    auto state = std::make_shared<Follower::State>();
    auto open_into = [state, main, looks](ui::App& app) {
        auto m = main.lock();
        if (!m || state->window) return;
        if (auto her = open_pet(m, looks, app)) state->window = her->id();
    };
    // At start she comes in once the main window's first frame is drawn: her
    // window and her first picture would otherwise hold that frame back by a
    // dozen milliseconds. The callback runs after the frame is laid out and
    // painted but before its pixels are drawn, so it opens her on the loop's
    // next turn; until then the setting's changes only decide whether she will.
    if (auto m = main.lock())
        m->on_next_frame([state, open_into](ui::Window&, ui::App& app) {
            app.spawn([state, open_into](ui::AsyncApp acx) {
                   (void)acx.update([&](ui::App& a) {
                       state->started = true;
                       if (settings::store::SettingsStore::get(a).settings().nuvo) open_into(a);
                   });
               })
                .detach();
        });
    auto watch = cx.observe_global<settings::store::SettingsStore>([state, open_into](ui::App& app) {
        if (!state->started) return;
        const bool shown = settings::store::SettingsStore::get(app).settings().nuvo;
        if (shown && !state->window) {
            open_into(app);
        } else if (!shown && state->window) {
            ui::WindowId id = *state->window;
            state->window.reset();
            close(id, "as the settings say", app);
        }
    });
    cx.set_global(Follower{state, std::make_shared<ui::Subscription>(std::move(watch))});
}

}  // namespace nuvoterminal::pet

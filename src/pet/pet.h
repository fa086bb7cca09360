#pragma once
// The desktop companion, Nuvo: a small borderless window of her own that
// stands on the main window's top edge (or inside its bottom edge when the
// screen has no room above it), `nuvo_left` points in from its left edge. She
// goes where the main window goes, shows the sessions' mood, winks when
// pressed and can be dragged sideways; the setting `nuvo` shows and hides her.
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "src/pet/keeper.h"
#include "src/pet/look.h"
#include "src/pet/rig.h"
#include "src/sessions/look.h"
#include "ui/app/app.h"
#include "ui/base/subscription.h"
#include "ui/base/task.h"
#include "ui/element/element.h"

namespace ui {
class Window;
}

namespace nuvoterminal::pet {

inline constexpr const char* kTarget = "nuvoterminal::pet";

// Her window, points: the rig's strip drawn 112 wide, from 16 points above the
// figure (room for hops and floating marks) down to her fingertips.
inline constexpr ui::Size kSize{112, 123.4f};
inline constexpr float kTopRoom = 16;
// She is redrawn 30 times a second while she is shown; while she is not, her
// window is looked at twice a second.
inline constexpr std::chrono::nanoseconds kFrameInterval{33'333'000};
inline constexpr std::chrono::milliseconds kHiddenLook{500};

// `left` for a pointer at `x` during a drag that began at `x_at_press` with
// `left_at_press`: rounded, and kept between 0 and the room the edge leaves
// (`width` less her own width, not below 0), whole points.
float dragged_left(float left_at_press, float x_at_press, float x, float width);

class Pet {
public:
    using Clock = std::chrono::steady_clock;

    struct Init {
        std::weak_ptr<ui::Window> main;
        float left = 0;
        look::Mood mood = look::Mood::Calm;
        Clock::time_point now;
    };
    explicit Pet(Init init);

    ui::AnyElement render(ui::Window& window, ui::Context<Pet>& cx);

    // Takes over where she stands and follows the main window through it.
    void keep(std::unique_ptr<Keeper> keeper, ui::Context<Pet>& cx);
    // Puts her where she belongs on the main window and records the edge.
    void place();
    // The sessions' looks changed: a new mood starts a cross-fade and a repaint.
    void show(look::Mood mood, ui::Context<Pet>& cx);
    // Starts a cross-fade from the pose painted last.
    void ease(Clock::time_point now);

    void press(ui::Point in_window, ui::Context<Pet>& cx);
    void drag(ui::Point in_window, ui::Context<Pet>& cx);
    void drop(ui::Context<Pet>& cx);

    Edge edge() const { return edge_; }
    bool kept_by_itself() const { return keeper_ && keeper_->follows_by_itself(); }
    void add_subscription(ui::Subscription s) { subscriptions_.push_back(std::move(s)); }

private:
    std::optional<float> pointer_x(ui::Point in_window) const;
    void follow_drag(ui::Context<Pet>& cx);
    // Asks for her next frame while she is on screen; watches for her to be shown again while not.
    void animate(ui::Window& window, bool shown, ui::Context<Pet>& cx);

    std::unique_ptr<Keeper> keeper_;
    std::vector<ui::Subscription> subscriptions_;
    std::optional<look::Pose> shown_;
    std::optional<look::Pose> from_;
    Clock::time_point eased_at_;
    Clock::time_point mood_since_;
    Clock::time_point opened_at_;
    std::optional<Clock::time_point> pressed_at_;
    std::shared_ptr<const rig::Rig> rig_;
    std::weak_ptr<ui::Window> main_;
    std::optional<std::pair<float, float>> drag_;  // pointer x and left at the press
    float left_ = 0;
    Edge edge_ = Edge::Top;
    look::Mood mood_ = look::Mood::Calm;
    look::Act act_ = look::Act::Calm;
    std::optional<ui::Task<void>> hidden_watch_;
    std::optional<ui::Task<void>> follow_task_;
};

// Shows her over `main` when `nuvo` is on, from just after the main window's
// first frame, and opens or closes her whenever the setting changes; her mood
// follows `looks`, the main window's sessions as its workspace publishes them.
// Called once the main window exists; failures are logged.
void follow(const std::weak_ptr<ui::Window>& main, const ui::WeakEntity<sessions::Looks>& looks, ui::App& cx);

// Opens her window over `main`, feeling what `looks` show; none (logged) when
// she cannot be shown.
std::shared_ptr<ui::Window> open_pet(const std::shared_ptr<ui::Window>& main,
                                     const ui::WeakEntity<sessions::Looks>& looks, ui::App& cx);

// Closes her window, logging why.
void close(ui::WindowId window, std::string_view reason, ui::App& cx);

}  // namespace nuvoterminal::pet

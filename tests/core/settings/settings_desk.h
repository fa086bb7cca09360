#pragma once
// The program as start-up builds it on the headless platform, with its main
// window and a way to the settings window: the key that opens it, its frames
// drawn on demand, and its controls found by what they tell accessibility.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/app/desktop.h"
#include "src/settings/window/window.h"
#include "ui/element/accessible.h"

namespace nuvoterminal::testing {

class SettingsDesk {
public:
    // `settings`: the settings file's text. Update checks stay off unless the
    // text turns them on.
    explicit SettingsDesk(std::string settings = R"({"shell": "/bin/sh", "check_updates": false})")
        : desk_(std::move(settings)) {
        launched_ = main::launch(desk_.app(), desk_.platform(), desk_.options);
        if (!launched_) return;
        main_ = desk_.main_window();
        if (main_) desk_.headless(*main_)->simulate_active(true);
        settle();
    }

    bool launched() const { return launched_ && main_ != nullptr; }
    Desktop& desk() { return desk_; }
    ui::App& app() { return desk_.app(); }
    ui::Window& main_window() { return *main_; }
    ui::headless::HeadlessWindowPlatform& platform() { return desk_.platform(); }

    // Runs the UI thread's work and draws every window that asks for a frame.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            desk_.test_app().run_until_parked();
            bool drew = false;
            for (ui::WindowId id : app().window_ids()) {
                auto w = app().window(id);
                if (w && w->needs_draw()) {
                    w->draw();
                    drew = true;
                }
            }
            if (!drew) break;
        }
        desk_.test_app().run_until_parked();
    }

    // Presses `keystroke` in `window` as a keyboard would.
    bool press(ui::Window& window, std::string_view keystroke) {
        auto* pw = desk_.headless(window);
        bool handled = pw->simulate_input(ui::KeyDownEvent{.keystroke = ui::Keystroke::parse_builtin(keystroke)});
        settle();
        return handled;
    }

    // The open settings windows.
    std::vector<ui::WindowId> settings_ids() { return app().windows_with_root<SettingsWindow>(); }
    std::shared_ptr<ui::Window> settings_window() {
        auto ids = settings_ids();
        return ids.empty() ? nullptr : app().window(ids.front());
    }
    ui::headless::HeadlessWindow* headless(ui::Window& window) { return desk_.headless(window); }
    ui::Entity<SettingsWindow> root(ui::Window& window) {
        return *ui::Entity<SettingsWindow>::from_any(*app().window_root(window.id()));
    }

    // The accessible facts of the first element with `role` (and `label`) that
    // lies inside the row labelled `row` (any row when empty).
    const ui::Accessible* find(ui::Window& window, std::string_view role, std::string_view label = {},
                               std::string_view row = {}) {
        std::optional<ui::Bounds> within;
        if (!row.empty()) {
            const ui::Accessible* group = find(window, "group", row);
            if (!group) return nullptr;
            within = group->bounds;
        }
        for (const auto& a : window.accessibility()) {
            if (a.role != role || (!label.empty() && a.label != label)) continue;
            if (within && !within->contains(a.bounds.center())) continue;
            return &a;
        }
        return nullptr;
    }

    // A left click in the middle of `bounds`.
    void click(ui::Window& window, ui::Bounds bounds) {
        auto* pw = desk_.headless(window);
        const ui::Point p = bounds.center();
        pw->set_mouse_position(p);
        pw->simulate_input(ui::MouseMoveEvent{p, std::nullopt, {}});
        pw->simulate_input(ui::MouseDownEvent{ui::MouseButton::Left, p, {}, 1});
        pw->simulate_input(ui::MouseUpEvent{ui::MouseButton::Left, p, {}, 1});
        settle();
    }
    bool click(ui::Window& window, std::string_view role, std::string_view label = {}, std::string_view row = {}) {
        const ui::Accessible* a = reveal(window, role, label, row);
        if (!a) return false;
        click(window, a->bounds);
        return true;
    }

    // Scrolls the page until the element lies inside the window, as a person
    // would before clicking it.
    const ui::Accessible* reveal(ui::Window& window, std::string_view role, std::string_view label = {},
                                 std::string_view row = {}) {
        const float height = window.viewport_size().height;
        for (int attempt = 0; attempt < 8; ++attempt) {
            const ui::Accessible* a = find(window, role, label, row);
            if (!a) return nullptr;
            const float y = a->bounds.center().y;
            if (y > 80 && y < height - 40) return a;
            scroll(window, {600, height / 2}, y - height / 2);
        }
        return nullptr;
    }

    // Turns the wheel over `at` by `pixels` (positive: towards the end of the content).
    void scroll(ui::Window& window, ui::Point at, float pixels) {
        auto* pw = desk_.headless(window);
        pw->set_mouse_position(at);
        pw->simulate_input(ui::MouseMoveEvent{at, std::nullopt, {}});
        pw->simulate_input(ui::ScrollWheelEvent{.position = at, .delta = {0, -pixels}, .precise = true});
        settle();
    }

    // Draws `window` and writes its frame to NUVO_SHOTS_DIR/`name`.png, when
    // the variable is set and the machine renders offscreen.
    void shoot(ui::Window& window, const std::string& name) {
        const char* dir = std::getenv("NUVO_SHOTS_DIR");
        if (!dir) return;
        auto* pw = desk_.headless(window);
        window.refresh();
        settle();
        // A second frame: grids fit their columns to the width the first measured.
        window.refresh();
        pw->simulate_frame();
        settle();
        pw->simulate_frame();
        if (const auto& frame = pw->last_frame()) {
            EXPECT_TRUE(frame->write_png(std::string(dir) + "/" + name + ".png"));
        }
    }

private:
    Desktop desk_;
    std::shared_ptr<ui::Window> main_;
    bool launched_ = false;
};

}  // namespace nuvoterminal::testing

#pragma once
// A started application on the headless platform whose main window shows one
// chosen session, for driving a terminal view with synthetic keys, text and
// clicks and reading back what its program received and what it painted.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/desktop.h"
#include "src/settings/store.h"
#include "src/term/stream/notices.h"
#include "src/term/view/view.h"

namespace nuvoterminal::testing {

class ViewTest : public ::testing::Test {
protected:
    explicit ViewTest(std::string settings = R"({"shell": "/bin/sh"})") : d(std::move(settings)) {}
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        window = d.main_window();
        ASSERT_NE(window, nullptr);
        pw = d.headless(*window);
        pw->simulate_active(true);
    }
    // A session running `script` that is shown and focused.
    ui::Entity<term::TerminalView> session(const std::string& script) {
        auto view = d.add_session("/bin/sh", {"-c", script});
        auto ws = d.workspace(*window);
        ws.update(d.app(), [&](workspace::Workspace& w, ui::Context<workspace::Workspace>& cx) {
            w.select(w.sessions().size() - 1, *window, cx);
        });
        settle();
        return view;
    }
    void set(const std::function<void(settings::Settings&)>& change) {
        ASSERT_TRUE(settings::store::SettingsStore::update(d.app(), change));
    }
    bool shows(const ui::Entity<term::TerminalView>& view, const std::string& text) {
        return d.run_until([&] { return d.screen(view).find(text) != std::string::npos; });
    }
    // Draws due frames until no frame is due; the window's animations (the panel tabs' sliding
    // mark) run on the test clock, so it moves on while waiting.
    void settle() {
        d.run_until([&] {
            d.test_app().advance_clock(std::chrono::milliseconds(50));
            return !window->needs_draw();
        });
    }

    struct Notice {
        std::string id, title, body;
    };
    // The notices posted from now on, in order.
    std::shared_ptr<std::vector<Notice>> posted_notices() {
        auto shown = std::make_shared<std::vector<Notice>>();
        d.app().set_global(term::notices::Desk{
            .show =
                [shown](const std::string& id, const std::string& title, const std::string& body) {
                    shown->push_back({id, title, body});
                },
            .dismiss = [](const std::string&) {},
        });
        return shown;
    }

    // The window's own notices as it shows them: "title: body" of each, oldest first.
    std::vector<std::string> window_notices() {
        std::vector<std::string> out;
        for (const auto& a : window->accessibility()) {
            if (a.role == "alert") out.push_back(a.label);
        }
        return out;
    }

    Desktop d;
    std::shared_ptr<ui::Window> window;
    ui::headless::HeadlessWindow* pw = nullptr;
};

inline ui::KeyDownEvent key(std::string name, std::optional<std::string> typed = std::nullopt, ui::Modifiers mods = {},
                            ui::AltKeys alt = {}) {
    return ui::KeyDownEvent{.keystroke = ui::Keystroke{.modifiers = mods, .key = std::move(name), .key_char = typed},
                            .alt = alt};
}

inline ui::Modifiers cmd() { return ui::Modifiers{.platform = true}; }

}  // namespace nuvoterminal::testing

// The companion's window on the headless platform: the setting shows and hides
// her, she stands on the main window's edge and follows it, and a drag moves
// her along the edge with one settings write at the drop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/app/desktop.h"
#include "src/pet/pet.h"
#include "src/settings/store.h"
#include "support/log_capture.h"

namespace nuvoterminal::testing {
namespace {

using std::chrono::milliseconds;
using ui::log::Level;

TEST(PetDrag, KeepsHerOnTheEdge) {
    struct Case {
        std::string name;
        float left_at_press, x_at_press, x, width, expected;
    };
    const Case cases[] = {
        {"follows the pointer", 140, 500, 530, 1200, 170},
        {"rounds to whole points", 140, 500, 530.4f, 1200, 170},
        {"stops at the left edge", 140, 500, 100, 1200, 0},
        {"stops where her width meets the right edge", 140, 500, 5000, 1200, 1088},
        {"a narrow window leaves no room", 140, 500, 530, 100, 0},
        {"a fractional width rounds down", 10, 0, 5000, 500.7f, 388},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pet::dragged_left(c.left_at_press, c.x_at_press, c.x, c.width), c.expected);
    }
}

TEST(PetSpot, StandsOnTheTopEdgeWhereThereIsRoom) {
    using ui::desktop::CompanionEdge;
    const ui::Size size = pet::kSize;
    const ui::Bounds area{{0, 0}, {1920, 1040}};
    struct Case {
        std::string name;
        ui::Bounds main;
        float left;
        ui::Point origin;
        CompanionEdge edge;
    };
    const Case cases[] = {
        {"room above", {{300, 400}, {1200, 600}}, 140, {440, 400 - 123.4f}, CompanionEdge::Top},
        {"just enough room", {{300, 123.4f}, {1200, 600}}, 140, {440, 0}, CompanionEdge::Top},
        {"no room: inside the bottom edge", {{300, 100}, {1200, 600}}, 140, {440, 700 - 123.4f}, CompanionEdge::Bottom},
        {"left past the right end", {{300, 400}, {1200, 600}}, 5000, {300 + 1088, 400 - 123.4f}, CompanionEdge::Top},
        {"narrower than her", {{300, 400}, {80, 600}}, 140, {300, 400 - 123.4f}, CompanionEdge::Top},
        {"left below 0", {{300, 400}, {1200, 600}}, -20, {300, 400 - 123.4f}, CompanionEdge::Top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto spot = ui::desktop::companion_spot(c.main, area, c.left, size);
        EXPECT_FLOAT_EQ(spot.origin.x, c.origin.x);
        EXPECT_FLOAT_EQ(spot.origin.y, c.origin.y);
        EXPECT_EQ(spot.edge, c.edge);
    }
}

class Companion : public ::testing::Test {
protected:
    explicit Companion(std::string settings = R"({"shell": "/bin/sh"})") : d(std::move(settings)) {}
    void SetUp() override {
        ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
        main_window = d.main_window();
        ASSERT_NE(main_window, nullptr);
        d.test_app().run_until_parked();
        // She comes in after the main window's first frame.
        main_window->draw();
        d.test_app().run_until_parked();
    }
    std::shared_ptr<ui::Window> her() {
        auto ids = d.app().windows_with_root<pet::Pet>();
        if (ids.empty()) return nullptr;
        EXPECT_EQ(ids.size(), 1u);
        return std::dynamic_pointer_cast<ui::Window>(d.app().window(ids.front()));
    }
    size_t companions() { return d.app().windows_with_root<pet::Pet>().size(); }
    void set_shown(bool shown) {
        auto r = settings::store::SettingsStore::update(d.app(), [&](settings::Settings& s) { s.nuvo = shown; });
        ASSERT_TRUE(r) << r.error().alternate();
        d.test_app().run_until_parked();
    }
    ui::Bounds bounds(ui::Window& w) { return w.platform_window()->bounds(); }
    const settings::Settings& stored() { return settings::store::SettingsStore::get(d.app()).settings(); }
    // The saves begun so far, once those handed to the saving thread are done.
    uint64_t saves_written() {
        settings::store::SettingsStore::flush(d.app());
        return settings::store::saves_started();
    }

    Desktop d;
    std::shared_ptr<ui::Window> main_window;
};

TEST_F(Companion, StandsOnTheMainWindowsTopEdgeAndFollowsIt) {
    auto w = her();
    ASSERT_NE(w, nullptr);
    auto* pw = d.headless(*w);
    EXPECT_EQ(pw->options().kind, ui::WindowKind::Utility);
    EXPECT_FALSE(pw->options().decorations);
    EXPECT_FALSE(pw->options().focus);
    EXPECT_FALSE(pw->options().resizable);
    EXPECT_EQ(pw->options().background, ui::WindowBackground::Transparent);
    EXPECT_EQ(bounds(*w).size, pet::kSize);
    ui::Bounds main = bounds(*main_window);
    EXPECT_EQ(bounds(*w).origin, (ui::Point{main.left() + 140, main.top() - pet::kSize.height}));

    // She is placed again within half a second of a move.
    d.headless(*main_window)->move_to({200, 300});
    d.test_app().advance_clock(milliseconds(500));
    EXPECT_EQ(bounds(*w).origin, (ui::Point{340, 300 - pet::kSize.height}));

    // Against the top of the work area she stands inside the bottom edge, once logged.
    test_support::LogCapture log("nuvoterminal=info");
    d.headless(*main_window)->move_to({200, 10});
    d.test_app().advance_clock(milliseconds(1000));
    main = bounds(*main_window);
    EXPECT_EQ(bounds(*w).origin, (ui::Point{340, main.bottom() - pet::kSize.height}));
    EXPECT_EQ(log.messages(Level::Info), std::vector<std::string>{"pet: Nuvo moves to the pane's bottom edge"});
}

TEST_F(Companion, TheSettingShowsAndHidesHer) {
    EXPECT_EQ(companions(), 1u);
    test_support::LogCapture log("nuvoterminal=info");
    set_shown(false);
    EXPECT_EQ(companions(), 0u);
    EXPECT_TRUE(log.has(Level::Info, "pet: Nuvo goes, as the settings say"));
    set_shown(true);
    EXPECT_EQ(companions(), 1u);
    EXPECT_TRUE(log.has(Level::Info,
                        "pet: Nuvo peeks over the main window, a window placed there, on the pane's top "
                        "edge, feeling Calm"));
    // Another change that leaves her shown opens no second window.
    auto r = settings::store::SettingsStore::update(d.app(), [](settings::Settings& s) { s.scrollback = 5000; });
    ASSERT_TRUE(r);
    d.test_app().run_until_parked();
    EXPECT_EQ(companions(), 1u);
}

// Her mood follows the sessions' looks as the main window's workspace
// publishes them: an agent's status in a hidden session reaches her, and she
// opens again feeling what they show.
TEST_F(Companion, FollowsASessionsLookThroughTheWorkspace) {
    ASSERT_NE(her(), nullptr);
    test_support::LogCapture log("nuvoterminal::pet=debug");
    Feed feed{d.home() / "feed"};
    d.add_session("/bin/cat", {feed.path().string()});
    auto ws = d.workspace(*main_window);
    auto published = [&] { return ws.read(d.app()).looks().read(d.app()).sessions; };
    using sessions::SessionLook;
    namespace looks = sessions::looks;

    feed.write("\x1b]7501;state=working:progress=40\x07");
    ASSERT_TRUE(d.run_until([&] { return log.has(Level::Debug, "pet: Nuvo feels Working, was Calm"); }));
    EXPECT_EQ(published(), (std::vector<std::optional<SessionLook>>{std::nullopt, looks::Working{40}}));

    feed.write("\x1b]7501;state=error\x07");
    ASSERT_TRUE(d.run_until([&] { return log.has(Level::Debug, "pet: Nuvo feels Error, was Working"); }));
    EXPECT_EQ(published(), (std::vector<std::optional<SessionLook>>{std::nullopt, looks::Error{}}));

    set_shown(false);
    set_shown(true);
    EXPECT_TRUE(log.has(Level::Info,
                        "pet: Nuvo peeks over the main window, a window placed there, on the pane's top "
                        "edge, feeling Error"));
}

// The main window's first frame comes before her window: opening her would
// otherwise hold it back at start.
TEST(CompanionAtStart, ComesInAfterTheMainWindowsFirstFrame) {
    Desktop d(R"({"shell": "/bin/sh"})");
    ASSERT_TRUE(main::launch(d.app(), d.platform(), d.options));
    auto main_window = d.main_window();
    ASSERT_NE(main_window, nullptr);
    d.test_app().run_until_parked();
    EXPECT_TRUE(d.app().windows_with_root<pet::Pet>().empty()) << "she opened before the main window drew";
    main_window->draw();
    EXPECT_TRUE(d.app().windows_with_root<pet::Pet>().empty()) << "she opened inside the main window's frame";
    d.test_app().run_until_parked();
    EXPECT_EQ(d.app().windows_with_root<pet::Pet>().size(), 1u);
    // Later frames open no second window.
    main_window->draw();
    d.test_app().run_until_parked();
    EXPECT_EQ(d.app().windows_with_root<pet::Pet>().size(), 1u);
}

class HiddenAtStart : public Companion {
protected:
    HiddenAtStart() : Companion(R"({"shell": "/bin/sh", "nuvo": false})") {}
};

TEST_F(HiddenAtStart, OpensOnlyWhenTurnedOn) {
    EXPECT_EQ(companions(), 0u);
    set_shown(true);
    EXPECT_EQ(companions(), 1u);
}

TEST_F(Companion, ADragMovesHerAlongTheEdgeAndTheDropKeepsIt) {
    auto w = her();
    ASSERT_NE(w, nullptr);
    auto* pw = d.headless(*w);
    w->draw();
    const ui::Bounds main = bounds(*main_window);
    auto& platform = d.platform();
    const uint64_t saves = saves_written();

    // A press without a move writes nothing.
    platform.set_mouse_location({main.left() + 180, main.top() - 40});
    pw->simulate_input(ui::MouseDownEvent{.button = ui::MouseButton::Left, .position = {40, 80}});
    pw->simulate_input(ui::MouseUpEvent{.button = ui::MouseButton::Left, .position = {40, 80}});
    d.test_app().run_until_parked();
    EXPECT_EQ(saves_written(), saves);

    // The pointer is followed on the screen while her window moves under it.
    test_support::LogCapture log("nuvoterminal=info");
    pw->simulate_input(ui::MouseDownEvent{.button = ui::MouseButton::Left, .position = {40, 80}});
    platform.set_mouse_location({main.left() + 180 + 60.4f, main.top() - 40});
    pw->simulate_input(ui::MouseMoveEvent{.position = {40, 80}, .pressed_button = ui::MouseButton::Left});
    EXPECT_EQ(bounds(*w).origin.x, main.left() + 200);
    platform.set_mouse_location({main.left() + 180 + 90, main.top() - 40});
    pw->simulate_input(ui::MouseMoveEvent{.position = {40, 80}, .pressed_button = ui::MouseButton::Left});
    EXPECT_EQ(bounds(*w).origin.x, main.left() + 230);
    EXPECT_EQ(saves_written(), saves);  // nothing is written during the drag
    pw->simulate_input(ui::MouseUpEvent{.button = ui::MouseButton::Left, .position = {40, 80}});
    d.test_app().run_until_parked();
    EXPECT_EQ(saves_written(), saves + 1);
    EXPECT_EQ(stored().nuvo_left, 230);
    EXPECT_TRUE(log.has(Level::Info, "pet: Nuvo stands 230 points in from the pane's left edge"));

    // Dragged far right she stops at the right end; far left at 0.
    pw->simulate_input(ui::MouseDownEvent{.button = ui::MouseButton::Left, .position = {40, 80}});
    platform.set_mouse_location({main.left() + 100000, main.top() - 40});
    pw->simulate_input(ui::MouseMoveEvent{.position = {40, 80}, .pressed_button = ui::MouseButton::Left});
    EXPECT_EQ(bounds(*w).origin.x, main.right() - pet::kSize.width);
    platform.set_mouse_location({main.left() - 100000, main.top() - 40});
    pw->simulate_input(ui::MouseMoveEvent{.position = {40, 80}, .pressed_button = ui::MouseButton::Left});
    EXPECT_EQ(bounds(*w).origin.x, main.left());
    // Back where it began: the drop writes nothing.
    platform.set_mouse_location({main.left() + 180 + 90, main.top() - 40});
    pw->simulate_input(ui::MouseMoveEvent{.position = {40, 80}, .pressed_button = ui::MouseButton::Left});
    pw->simulate_input(ui::MouseUpEvent{.button = ui::MouseButton::Left, .position = {40, 80}});
    d.test_app().run_until_parked();
    EXPECT_EQ(saves_written(), saves + 1);

    // A press handled once the pointer has moved on counts from where it was
    // pressed (40 points into her window), not from where the pointer is then.
    platform.set_mouse_location({main.left() + 230 + 40 + 10, main.top() - 40});
    pw->simulate_input(ui::MouseDownEvent{.button = ui::MouseButton::Left, .position = {40, 80}});
    platform.set_mouse_location({main.left() + 230 + 40 + 30, main.top() - 40});
    pw->simulate_input(ui::MouseMoveEvent{.position = {40, 80}, .pressed_button = ui::MouseButton::Left});
    EXPECT_EQ(bounds(*w).origin.x, main.left() + 260);
    pw->simulate_input(ui::MouseUpEvent{.button = ui::MouseButton::Left, .position = {40, 80}});
    d.test_app().run_until_parked();
    EXPECT_EQ(stored().nuvo_left, 260);
}

TEST_F(Companion, APressWinksAndSheRedrawsThirtyTimesASecond) {
    auto w = her();
    ASSERT_NE(w, nullptr);
    auto* pw = d.headless(*w);
    w->draw();
    test_support::LogCapture log("nuvoterminal=debug");
    pw->simulate_input(ui::MouseDownEvent{.button = ui::MouseButton::Left, .position = {40, 80}});
    d.test_app().run_until_parked();
    w->draw();
    EXPECT_TRUE(log.has(Level::Debug, "pet: Nuvo is pressed"));
    EXPECT_TRUE(log.has(Level::Debug, "pet: Nuvo goes from Calm to Wink"));
    // Every frame asks for the next; her window paces them 33.3 ms apart.
    EXPECT_TRUE(w->needs_draw());
    EXPECT_EQ(pw->options().frame_interval, std::chrono::nanoseconds(33'333'000));
    w->draw();
    EXPECT_TRUE(w->needs_draw());
    d.test_app().advance_clock(milliseconds(1600));
    w->draw();
    EXPECT_TRUE(log.has(Level::Debug, "pet: Nuvo goes from Wink to Calm"));
}

}  // namespace
}  // namespace nuvoterminal::testing

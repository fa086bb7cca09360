#pragma once
// An App on the headless platform, for tests:
//
//     ui::headless::TestApp t;
//     auto e = t.app().new_entity<Counter>(...);
//     t.advance_clock(std::chrono::milliseconds(500));

#include <memory>

#include "ui/app/app.h"
#include "ui/backend/headless/headless_platform.h"

namespace ui::headless {

class TestApp {
public:
    explicit TestApp(std::shared_ptr<const AssetSource> assets = nullptr)
        : platform_(std::make_shared<HeadlessPlatform>()), app_(App::create(platform_, std::move(assets))) {}

    App& app() { return *app_; }
    const std::shared_ptr<App>& shared_app() { return app_; }
    HeadlessPlatform& platform() { return *platform_; }
    TestDispatcher& dispatcher() { return platform_->test_dispatcher(); }

    void run_until_parked() { dispatcher().run_until_parked(); }
    void run_until_idle() { dispatcher().run_until_idle(); }
    void advance_clock(Clock::duration d) { dispatcher().advance_clock(d); }
    // Drops the App (and everything it owns) while the platform stays.
    void reset_app() { app_.reset(); }

private:
    std::shared_ptr<HeadlessPlatform> platform_;
    std::shared_ptr<App> app_;
};

}  // namespace ui::headless

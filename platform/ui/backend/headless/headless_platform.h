#pragma once
// The headless platform's run loop: the deterministic dispatcher and nothing
// that needs a display. run() calls the launch callback and runs until parked;
// the test then drives time and input itself. (Headless windows are added by the
// window layer.)

#include <memory>

#include "ui/backend/headless/test_dispatcher.h"
#include "ui/base/platform.h"

namespace ui::headless {

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform() : dispatcher_(std::make_shared<TestDispatcher>()) {}

    std::shared_ptr<Dispatcher> dispatcher() override { return dispatcher_; }
    TestDispatcher& test_dispatcher() { return *dispatcher_; }

    void run(std::move_only_function<void()> on_launch) override {
        quit_requested_ = false;
        on_launch();
        dispatcher_->run_until_parked();
    }
    void quit() override { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

private:
    std::shared_ptr<TestDispatcher> dispatcher_;
    bool quit_requested_ = false;
};

}  // namespace ui::headless

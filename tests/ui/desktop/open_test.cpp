// Opening with the desktop's default application: a target that does not open
// is told in one warning, with the program text in it escaped (a link's
// address comes from a program's output).
#include "ui/desktop/open.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/log_capture.h"
#include "ui/base/loop_dispatcher.h"

namespace ui::desktop {
namespace {

using namespace std::chrono_literals;

TEST(Open, AFailureIsWarnedWithTheAddressEscaped) {
    GioThread gio;
    auto ui = std::make_shared<LoopDispatcher>();
    struct Case {
        const char* name;
        std::string uri;
        std::string begins;
    };
    const Case cases[] = {
        {"no scheme", "\x1b]0;forged\x07\nnext line", "open: \\u{1b}]0;forged\\u{7}\\nnext line is not a URL"},
        {"no handler", "nuvo-no-such-scheme:\x1b[2J\r", "open: nuvo-no-such-scheme:\\u{1b}[2J\\r cannot be opened: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::LogCapture log("warn");
        open_uri(gio, ui, c.uri);
        std::vector<std::string> warnings;
        for (int i = 0; i < 400 && warnings.empty(); ++i) {
            warnings = log.messages(log::Level::Warn);
            if (warnings.empty()) std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].starts_with(c.begins)) << warnings[0];
        EXPECT_EQ(warnings[0].find_first_of("\x1b\x07\r\n"), std::string::npos) << warnings[0];
    }
}

}  // namespace
}  // namespace ui::desktop

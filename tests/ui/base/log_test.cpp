#include "ui/base/log.h"
#include "ui/base/error.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

#include <string>
#include <vector>

namespace {

struct Captured {
    std::vector<std::string> lines;
    std::string filter_before = ui::log::filter();
    Captured() {
        ui::log::set_sink([this](const ui::log::Record& r) {
            lines.push_back(fmt::format("{} {} {}", ui::log::level_name(r.level), r.target, r.message));
        });
    }
    ~Captured() {
        ui::log::set_sink({});
        ui::log::set_filter(filter_before);
    }
};

TEST(LogFilter, DirectivesMatchByModulePrefixLongestWins) {
    struct Case {
        const char* filter;
        ui::log::Level level;
        const char* target;
        bool shown;
    };
    using L = ui::log::Level;
    const Case cases[] = {
        {"nuvoterminal=info", L::Info, "nuvoterminal::app", true},
        {"nuvoterminal=info", L::Debug, "nuvoterminal::app", false},
        {"nuvoterminal=info", L::Error, "nuvo_component", false},
        {"nuvoterminal=info", L::Info, "nuvoterminalx", false},
        {"nuvoterminal=warn,nuvoterminal::term=trace", L::Trace, "nuvoterminal::term::pty", true},
        {"nuvoterminal=warn,nuvoterminal::term=trace", L::Info, "nuvoterminal::app", false},
        {"debug", L::Debug, "anything::at_all", true},
        {"nuvoterminal", L::Trace, "nuvoterminal::x", true},
        {"nuvoterminal=off", L::Error, "nuvoterminal", false},
        {"nuvoterminal=bogus", L::Error, "nuvoterminal", false},
        {" nuvoterminal = DEBUG ", L::Debug, "nuvoterminal", true},
    };
    Captured cap;
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} / {}", c.filter, c.target));
        ui::log::set_filter(c.filter);
        EXPECT_EQ(ui::log::enabled(c.level, c.target), c.shown);
    }
}

TEST(LogFilter, FormatsOnlyWhatPasses) {
    Captured cap;
    ui::log::set_filter("nuvoterminal=info");
    ui::log::info("nuvoterminal::app", "app: {} sessions, scale {}", 3, 1.1f);
    ui::log::debug("nuvoterminal::app", "app: hidden");
    ASSERT_EQ(cap.lines.size(), 1u);
    // Floats print in their shortest round-tripping form.
    EXPECT_EQ(cap.lines[0], "INFO nuvoterminal::app app: 3 sessions, scale 1.1");
}

TEST(LogFilter, InitTakesTheProgramsDefaultUnlessNuvoLogIsSet) {
    Captured cap;
    {
        test_support::ScopedEnv env("NUVO_LOG", std::nullopt);
        ui::log::init("app=debug");
        EXPECT_EQ(ui::log::filter(), "app=debug");
        EXPECT_TRUE(ui::log::enabled(ui::log::Level::Debug, "app::x"));
        EXPECT_FALSE(ui::log::enabled(ui::log::Level::Error, "ui::gpu"));
    }
    {
        test_support::ScopedEnv env("NUVO_LOG", "ui=warn");
        ui::log::init("app=debug");
        EXPECT_EQ(ui::log::filter(), "ui=warn");
        EXPECT_FALSE(ui::log::enabled(ui::log::Level::Error, "app::x"));
        EXPECT_TRUE(ui::log::enabled(ui::log::Level::Warn, "ui::gpu"));
    }
}

TEST(Error, ContextChainsCausesAndAlternateJoinsThem) {
    ui::Error root("permission denied");
    ui::Error mid = root.context("cannot write /x/settings.json");
    ui::Error top = mid.context("settings: the theme stays");
    EXPECT_EQ(top.message(), "settings: the theme stays");
    EXPECT_EQ(top.causes(), (std::vector<std::string>{"cannot write /x/settings.json", "permission denied"}));
    EXPECT_EQ(top.alternate(), "settings: the theme stays: cannot write /x/settings.json: permission denied");

    ui::Result<int> failed = ui::fail("pty: spawn failed for {}", "zsh");
    auto wrapped = ui::context(failed, "app: cannot open");
    ASSERT_FALSE(wrapped);
    EXPECT_EQ(wrapped.error().alternate(), "app: cannot open: pty: spawn failed for zsh");
    EXPECT_EQ(*ui::context(ui::Result<int>(7), "unused"), 7);
}

}  // namespace

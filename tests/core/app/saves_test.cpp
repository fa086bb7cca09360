// What the application says of the settings store's news of its saves: why a
// write was refused, in words of what the user can mend, and that it was
// written after all.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "src/app.h"
#include "src/services/notices.h"
#include "src/settings/store.h"
#include "support/temp_dir.h"
#include "ui/app/test_app.h"

namespace nuvoterminal::app {
namespace {

using settings::store::Refusal;
using settings::store::SaveNews;
using settings::store::SettingsStore;

class Saves : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SettingsStore::init_at(t.app(), temp / "settings.json",
                                           [](std::string_view, auto, auto) -> ui::Result<void> { return {}; }));
    }
    // "title: body" of the one notice shown, with how long it stands.
    std::string shown() {
        t.run_until_parked();
        const auto notices = services::Notices::shown(t.app());
        if (notices.size() != 1) return fmt::format("{} notices", notices.size());
        const services::Notice& n = notices[0];
        EXPECT_EQ(n.window, std::nullopt) << "not in the main window";
        EXPECT_EQ(n.id, kSaveNotice);
        return fmt::format("{}: {} ({}, {})", n.title, n.body, n.until ? "awhile" : "until taken away",
                           n.tone == services::Tone::Mended ? "mended" : "trouble");
    }

    ui::headless::TestApp t;
    test_support::TempDir temp{"nuvo-saves"};
};

TEST_F(Saves, ARefusalSaysWhyAndThatTheChangesLastOnlyWhileTheProgramRuns) {
    struct Case {
        SaveNews news;
        const char* reason;
    };
    const Case cases[] = {
        {{.failing = true, .refusal = Refusal::ReadOnly, .os_code = EROFS}, "The folder is read-only"},
        {{.failing = true, .refusal = Refusal::ReadOnly, .os_code = EACCES}, "The folder is read-only"},
        {{.failing = true, .refusal = Refusal::DiskFull, .os_code = ENOSPC}, "The disk is full"},
        {{.failing = true, .refusal = Refusal::FolderInPlace, .os_code = EISDIR},
         "A folder stands where settings.json should be"},
        {{.failing = true, .refusal = Refusal::Other, .os_code = EIO}, "Input/output error"},
        {{.failing = true, .refusal = Refusal::Other, .os_code = std::nullopt}, "The file cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        tell_saves(c.news, t.app());
        EXPECT_EQ(shown(), fmt::format("Settings could not be saved: {}. Changes are kept while NUVOTerminal runs and "
                                       "saved once the file can be written; quitting before then loses them. "
                                       "(until taken away, trouble)",
                                       c.reason));
    }
    // Written after all: said in the refusal's place, for a while.
    tell_saves(SaveNews{}, t.app());
    EXPECT_EQ(shown(),
              "Settings saved: The changes kept while the file could not be written are in it now. (awhile, mended)");
    t.advance_clock(services::Notices::kStands);
    EXPECT_EQ(shown(), "0 notices");
}

}  // namespace
}  // namespace nuvoterminal::app

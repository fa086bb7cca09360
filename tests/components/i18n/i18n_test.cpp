/*
 * Exercises message lookup from three sides: filling placeholders, choosing a locale with its
 * overrides, and the built-in table itself. Lookups take a null pointer, an I18n value or the
 * application, and the first and last of these give English until a choice is installed. A
 * template error comes back as a value from fill, but ends the process when it surfaces through
 * text.
 */
#include "components/i18n/i18n.h"
#include "components/i18n/builtin.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace nuvo_component::i18n {
namespace {

TEST(I18n, TextFillsPlaceholders) {
    EXPECT_EQ(*text(nullptr, "find.at", {{"at", "3"}, {"total", "12"}}), "3 of 12");
    EXPECT_EQ(*text(nullptr, "dialog.close"), "Close");
    // A surplus argument is ignored; only a missing one is an error.
    EXPECT_EQ(*text(nullptr, "dialog.close", {{"unused", "x"}}), "Close");
    EXPECT_EQ(*text(nullptr, "git.diff.unchanged.other", {{"n", "7"}}), "7 unchanged lines");
}

TEST(I18n, Fill) {
    struct Case {
        std::string tmpl;
        Args args;
        std::expected<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"plain", {}, "plain"},
        {"", {}, ""},
        {"a {x", {{"x", "1"}}, std::unexpected(std::string("a { without }"))},
        {"{y}", {{"x", "1"}}, std::unexpected(std::string("no argument \"y\""))},
        {"{n}/{n}", {{"n", "first"}, {"n", "second"}}, "first/first"},
        {"<{v}>", {{"v", "{n}"}, {"n", "x"}}, "<{n}>"},
        {"a } b", {}, "a } b"},
        {"{{x}", {{"{x", "ok"}}, "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpl);
        EXPECT_EQ(fill(c.tmpl, c.args), c.expected);
    }
}

TEST(I18n, LocalesOverridesAndRightToLeft) {
    I18n zh{"zh-CN", {}, false};
    EXPECT_EQ(*text(&zh, "dialog.cancel"), "取消");
    EXPECT_EQ(*text(&zh, "find.at", {{"at", "1"}, {"total", "2"}}), "第 1 项，共 2 项");
    // Locale names match by exact case: "zh-cn" misses the Chinese column and falls back to
    // English.
    I18n lower{"zh-cn", {}, false};
    EXPECT_EQ(*text(&lower, "dialog.cancel"), "Cancel");
    I18n over{"en-US", {{"en-US", {{"dialog.cancel", "Nope"}}}}, true};
    EXPECT_EQ(*text(&over, "dialog.cancel"), "\u200FNope");
    // The right-to-left mark U+200F is prefixed to built-in text as well as to overrides.
    EXPECT_EQ(*text(&over, "dialog.close"), "\u200FClose");
}

TEST(I18nDeath, MissingKeyOrArgumentStops) {
    // The pattern is matched against what the dying child process writes to stderr.
    EXPECT_DEATH(text(nullptr, "no.such.key"), "no builtin message \"no.such.key\"");
    EXPECT_DEATH(text(nullptr, "find.at", {{"at", "1"}}), "\"find.at\": no argument \"total\"");
}

TEST(I18n, TablesAreCompleteWithMatchingPlaceholders) {
    std::set<std::string_view> keys;
    const std::regex placeholder(R"(\{[^}]*\})");
    // Returns a set, so translations may reorder or repeat placeholders but not drop or rename
    // one.
    auto names = [&](std::string_view s) {
        std::set<std::string> out;
        std::string str(s);
        for (std::sregex_iterator it(str.begin(), str.end(), placeholder), end; it != end; ++it) out.insert(it->str());
        return out;
    };
    for (const auto& e : builtin::kTable) {
        SCOPED_TRACE(std::string(e.key));
        EXPECT_TRUE(keys.insert(e.key).second) << "duplicate key";
        EXPECT_FALSE(e.en.empty());
        EXPECT_FALSE(e.zh.empty());
        EXPECT_EQ(names(e.en), names(e.zh));
    }
    // Adding or removing a message means changing this count; the checks below pin the first and
    // last entries.
    EXPECT_EQ(keys.size(), 145u);
    EXPECT_EQ(builtin::kTable.front().key, "palette.command.placeholder");
    EXPECT_EQ(builtin::kTable.back().key, "theme.size.sample");
    EXPECT_EQ(builtin::builtin("zh-CN", "theme.size.sample"), "天地玄黄，宇宙洪荒。The quick brown fox.");
}

}  // namespace
}  // namespace nuvo_component::i18n

#include "ui/app/test_app.h"

namespace nuvo_component::i18n {
namespace {

TEST(I18nGlobal, TheApplicationsChoiceIsReadWhenInstalled) {
    ui::headless::TestApp t;
    EXPECT_EQ(*text(t.app(), "find.at", {{"at", "3"}, {"total", "12"}}), "3 of 12");
    t.app().set_global(I18n{.locale = "zh-CN", .overrides = {}, .right_to_left = true});
    EXPECT_EQ(*text(t.app(), "dialog.cancel"), "\u200F取消");
}

}  // namespace
}  // namespace nuvo_component::i18n

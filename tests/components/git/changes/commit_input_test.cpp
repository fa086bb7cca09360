// The commit box through real frames and real text fields: its counter, when
// it can commit, its amend check box, and the submit key from either field.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "components/forms/text/actions.h"
#include "components/forms/text/clipboard.h"
#include "components/forms/text/edit.h"
#include "components/forms/text/later_clipboard.h"
#include "components/git/changes/commit_input.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "support/log_capture.h"
#include "ui/element/div.h"

namespace nuvo_component::git::changes {
namespace {

using forms::text::InputEvent;
using forms::text::TextInput;
using testing::KitFixture;

TEST(CommitInput, ReadyWithASummaryAndSomethingStagedOrAnAmend) {
    struct Case {
        size_t chars, staged;
        bool amend, ready;
    };
    const Case cases[] = {
        {0, 3, false, false}, {0, 0, true, false}, {1, 1, false, true},
        {1, 0, false, false}, {1, 0, true, true},  {80, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} {}", c.chars, c.staged, c.amend));
        EXPECT_EQ(ready(c.chars, c.staged, c.amend), c.ready);
    }
}

TEST(CommitInput, CounterColourByLength) {
    const auto p = theme::palette::Palette::light(false);
    struct Case {
        size_t length;
        ui::Hsla want;
    };
    const Case cases[] = {{0, p.text_subtle}, {50, p.text_subtle}, {51, p.warning},
                          {72, p.warning},    {73, p.danger},      {500, p.danger}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(counter_colour(c.length, p), c.want);
    }
}

// A commit box over two fields, rebuilt every frame from the owner's state.
struct Owner {
    KitFixture f{{480, 320}};
    ui::Entity<TextInput> summary, description;
    size_t staged = 1;
    bool amend = false;
    bool committing = false;
    bool handlers = true;
    std::vector<std::string> told;

    Owner() {
        forms::text::actions::bind_keys(f.app());
        summary = field(false);
        description = field(true);
        f.render([this](ui::Window&, ui::App&) -> ui::AnyElement {
            CommitInput box("git-commit", summary, description, "main", staged);
            box.amend(amend).committing(committing);
            if (handlers) {
                box.on_amend([this](bool on, ui::Window&, ui::App&) { told.push_back(on ? "amend" : "no amend"); })
                    .on_commit([this](ui::Window&, ui::App&) { told.push_back("commit"); });
            }
            return ui::div().p(ui::px(8)).child(std::move(box));
        });
    }
    // The fields as the Git panel makes them.
    ui::Entity<TextInput> field(bool multi) {
        return f.app().new_entity<TextInput>([&](ui::Context<TextInput>& cx) {
            TextInput t = TextInput::create(f.window(), cx);
            return multi ? description_field(std::move(t).multi_line(3, 6)) : summary_field(std::move(t));
        });
    }
    void type(const ui::Entity<TextInput>& into, std::string text) {
        into.update(f.app(), [&](TextInput& t, ui::Context<TextInput>& cx) { t.set_text(std::move(text), cx); });
        redraw();
    }
    void redraw() {
        f.test_app().run_until_parked();
        f.window().refresh();
        f.draw();
    }
    const ui::Accessible* button() {
        for (const auto& a : f.window().accessibility())
            if (a.role == "button" && a.label.find("main") != std::string::npos) return &a;
        return nullptr;
    }
    bool enabled() { return button() && button()->description.empty(); }
    // The colours of the counter's glyphs: those on the summary's line not in the text's colour.
    std::vector<ui::Rgba> counter_glyphs() {
        const ui::Hsla typed = theme::ActiveTheme::theme(f.app()).palette.text;
        std::vector<ui::Rgba> out;
        for (const auto& e : f.window().scene().entries()) {
            const auto* g = std::get_if<ui::GlyphSprite>(&e.primitive);
            if (g && g->origin.y < 40 && !testing::same_colour(g->color, typed)) out.push_back(g->color);
        }
        return out;
    }
};

TEST(CommitInput, TheButtonFollowsReadinessAndNamesTheBranch) {
    Owner o;
    ASSERT_TRUE(o.button());
    EXPECT_EQ(o.button()->label, "Commit to main");
    EXPECT_FALSE(o.enabled());  // an empty summary never commits
    o.f.click(o.button()->bounds.center());
    o.type(o.summary, "Fix it");
    EXPECT_TRUE(o.enabled());
    o.f.click(o.button()->bounds.center());
    EXPECT_EQ(o.told, std::vector<std::string>{"commit"});
    o.staged = 0;
    o.redraw();
    EXPECT_FALSE(o.enabled());  // nothing staged: only an amend
    o.amend = true;
    o.redraw();
    EXPECT_TRUE(o.enabled());
    EXPECT_EQ(o.button()->label, "Amend main");
}

TEST(CommitInput, TheCounterCountsCharactersAndIsNeverCut) {
    Owner o;
    const auto& p = theme::ActiveTheme::theme(o.f.app()).palette;
    struct Case {
        std::string summary;
        ui::Hsla colour;
        size_t glyphs;  // "n/50"
    };
    std::string accented;
    for (int i = 0; i < 50; ++i) accented += "\xC3\xA9";  // 50 × "é": 100 bytes
    const Case cases[] = {{"", p.text_subtle, 4},
                          {accented, p.text_subtle, 5},
                          {std::string(51, 'x'), p.warning, 5},
                          {std::string(73, 'x'), p.danger, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary.size());
        o.type(o.summary, c.summary);
        const auto glyphs = o.counter_glyphs();
        ASSERT_EQ(glyphs.size(), c.glyphs);
        for (const auto& g : glyphs) EXPECT_TRUE(testing::same_colour(g, c.colour));
        EXPECT_EQ(o.summary.read(o.f.app()).text(), c.summary);
    }
}

// What the message fields make of text pasted into them, through their own
// Paste action. Bytes that are not UTF-8 become one U+FFFD per maximal
// ill-formed subpart before the controls are filtered, so none reaches git as
// a raw byte that its repair of the message would make a C1 control. Tabs
// stay in the description, so a pasted table keeps its columns, and are
// spaces in the one-line summary; every other control goes.
TEST(CommitInput, TheMessageFieldsKeepTabsAndReplaceBytesThatAreNotUtf8) {
    Owner o;
    forms::text::MemoryClipboard clipboard;
    auto paste = [&](const ui::Entity<TextInput>& field, const std::string& text) {
        field.update(o.f.app(), [&](TextInput& t, ui::Context<TextInput>& cx) {
            t.set_text("", cx);
            clipboard.item = text;
            EXPECT_TRUE(t.handle(forms::text::actions::Paste{}, &clipboard, cx));
        });
        return field.read(o.f.app()).text();
    };
    const std::string r = "\uFFFD";
    struct Case {
        const char* what;
        std::string pasted, summary, description;
    };
    const Case cases[] = {
        {"tabs", "a\tb\t", "a b ", "a\tb\t"},
        {"a table", "name\tsize\nfoo\t12", "name size foo 12", "name\tsize\nfoo\t12"},
        {"a lead byte before ASCII", "\xC3\x28", r + "(", r + "("},
        {"a byte never in UTF-8", "\xFF", r, r},
        {"a lone continuation byte", "x\x80y", "x" + r + "y", "x" + r + "y"},
        {"a truncated three-byte sequence", "\xE2\x82z \xE2\x82", r + "z " + r, r + "z " + r},
        {"overlong encodings", "\xC0\xAF|\xE0\x80\xAF|\xF0\x80\x80\xAF", r + r + "|" + r + r + r + "|" + r + r + r + r,
         r + r + "|" + r + r + r + "|" + r + r + r + r},
        {"surrogates encoded in UTF-8", "\xED\xA0\x80\xED\xBF\xBF", r + r + r + r + r + r, r + r + r + r + r + r},
        {"raw C1 bytes, as git would repair them", "\x85\x9B\x9D", r + r + r, r + r + r},
        {"C1 controls as UTF-8",
         "\xC2\x80"
         "a\xC2\x85"
         "b\xC2\x9B"
         "c\xC2\x9F",
         "abc", "abc"},
        {"carriage returns", "a\rb\r\nc", "a b  c", "ab\nc"},
        {"escape sequences", "\x1b[31mred\x1b[0m\x1b]2;t\x07", "[31mred[0m]2;t", "[31mred[0m]2;t"},
        {"other C0 controls and DEL", "\x01\x08\x0B\x0C\x7F.", ".", "."},
        {"well-formed text and a real U+FFFD", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80" + r,
         "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80" + r, "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80" + r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(paste(o.summary, c.pasted), c.summary);
        EXPECT_EQ(paste(o.description, c.pasted), c.description);
    }

    // The summary's caret lands after what was pasted, and Undo takes it back.
    paste(o.summary, "x\ty");
    o.summary.update(o.f.app(), [&](TextInput& t, ui::Context<TextInput>& cx) {
        t.select(1, 1, cx);
        clipboard.item = "\t\xFF\t";
        t.handle(forms::text::actions::Paste{}, &clipboard, cx);
    });
    EXPECT_EQ(o.summary.read(o.f.app()).text(), "x " + r + "  y");
    EXPECT_EQ(o.summary.read(o.f.app()).selection(), (forms::text::ByteRange{6, 6}));
    o.summary.update(o.f.app(), [&](TextInput& t, ui::Context<TextInput>& cx) {
        t.handle(forms::text::actions::Undo{}, &clipboard, cx);
    });
    EXPECT_EQ(o.summary.read(o.f.app()).text(), "x y");
}

TEST(CommitInput, TheAmendBoxReportsTheFlagAndChangesNothingItself) {
    Owner o;
    const auto* box = testing::accessible(o.f.window(), "checkbox", "Amend last commit");
    ASSERT_TRUE(box);
    o.f.click(box->bounds.center());
    o.redraw();
    EXPECT_EQ(o.told, std::vector<std::string>{"amend"});
    EXPECT_EQ(testing::accessible(o.f.window(), "checkbox", "Amend last commit")->toggled, ui::Toggled::False);
    o.amend = true;
    o.redraw();
    o.f.click(testing::accessible(o.f.window(), "checkbox", "Amend last commit")->bounds.center());
    EXPECT_EQ(o.told, (std::vector<std::string>{"amend", "no amend"}));
}

TEST(CommitInput, TheSubmitKeyCommitsFromEitherFieldOnlyWhenReady) {
    Owner o;
    std::vector<InputEvent> submitted;
    auto watch = [&](const ui::Entity<TextInput>& field) {
        return o.f.app().subscribe<InputEvent>(field, [&](ui::Entity<TextInput>, InputEvent e, ui::App&) {
            if (e == InputEvent::Submitted) submitted.push_back(e);
        });
    };
    auto s1 = watch(o.summary);
    auto s2 = watch(o.description);
    auto submit_in = [&](const ui::Entity<TextInput>& field) {
        field.read(o.f.app()).focus_handle().focus(o.f.window());
        o.redraw();
        o.f.key("secondary-enter");
        o.redraw();
    };
    submit_in(o.summary);  // not ready: the field has the key
    EXPECT_TRUE(o.told.empty());
    EXPECT_EQ(submitted.size(), 1u);
    o.type(o.summary, "Ready");
    submit_in(o.description);
    submit_in(o.summary);
    EXPECT_EQ(o.told, (std::vector<std::string>{"commit", "commit"}));
    EXPECT_EQ(submitted.size(), 1u);  // taken before the fields saw it
    o.handlers = false;
    o.redraw();
    submit_in(o.description);  // without a handler the key goes on to the field
    EXPECT_EQ(submitted.size(), 2u);
}

// While a paste into the summary waits, the submit key asks for the commit
// even before the summary has text: the paste may fill it, and the owner's
// commit waits behind it. A paste into the description fills no summary.
// While the owner's commit has not ended the button says so, and neither it
// nor the key asks for another.
TEST(CommitInput, TheSubmitKeyAsksWhileAPasteMayFillTheSummaryButNotWhileACommitRuns) {
    Owner o;
    forms::text::fakes::LaterClipboard later;
    auto paste_into = [&](const ui::Entity<TextInput>& field) {
        field.update(o.f.app(), [&](TextInput& t, ui::Context<TextInput>& cx) {
            EXPECT_TRUE(t.handle(forms::text::actions::Paste{}, &later, cx));
        });
    };
    auto submit_in = [&](const ui::Entity<TextInput>& field) {
        field.read(o.f.app()).focus_handle().focus(o.f.window());
        o.redraw();
        o.f.key("secondary-enter");
        o.redraw();
    };
    paste_into(o.description);
    submit_in(o.description);
    EXPECT_TRUE(o.told.empty());
    paste_into(o.summary);
    submit_in(o.description);
    EXPECT_EQ(o.told, std::vector<std::string>{"commit"});
    o.staged = 0;
    o.redraw();
    submit_in(o.summary);
    EXPECT_EQ(o.told, std::vector<std::string>{"commit"}) << "nothing staged and no amend: the paste changes nothing";

    o.staged = 1;
    o.committing = true;
    o.type(o.summary, "Ready");
    EXPECT_FALSE(o.button()) << "the branch is not named while the commit runs";
    const ui::Accessible* running = testing::accessible(o.f.window(), "button", "Committing…");
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->description.empty()) << "unavailable";
    o.f.click(running->bounds.center());
    submit_in(o.summary);
    EXPECT_EQ(o.told, std::vector<std::string>{"commit"});

    o.committing = false;
    o.redraw();
    EXPECT_FALSE(testing::accessible(o.f.window(), "button", "Committing…"));
    EXPECT_TRUE(o.enabled());
    submit_in(o.summary);
    EXPECT_EQ(o.told, (std::vector<std::string>{"commit", "commit"}));
}

// Every line of text the frame paints, top to bottom, read back from its glyphs.
std::vector<std::string> painted_lines(ui::Window& window) {
    std::set<float> baselines;
    for (const auto& e : window.scene().entries()) {
        if (const auto* g = std::get_if<ui::GlyphSprite>(&e.primitive)) baselines.insert(g->origin.y);
    }
    std::vector<std::string> out;
    for (float y : baselines) out.push_back(testing::painted_text(window, {{0, y}, {10000, 0.5f}}));
    return out;
}

bool paints(ui::Window& window, std::string_view text) {
    for (const std::string& line : painted_lines(window)) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// A paste of megabytes into the summary keeps what a one-line field takes,
// cut between two characters, and the box says what was left out until the
// next edit; Undo takes the paste back. The description takes all of it.
TEST(CommitInput, AHugePasteIntoTheSummaryIsCutAndTheBoxSaysSo) {
    Owner o;
    test_support::LogCapture log{"nuvo_component=info"};
    forms::text::MemoryClipboard clipboard;
    auto paste = [&](const ui::Entity<TextInput>& field, std::string text) {
        field.update(o.f.app(), [&](TextInput& t, ui::Context<TextInput>& cx) {
            clipboard.item = std::move(text);
            t.handle(forms::text::actions::Paste{}, &clipboard, cx);
        });
        o.redraw();
    };
    auto text = [&](const ui::Entity<TextInput>& field) -> const std::string& { return field.read(o.f.app()).text(); };
    const size_t most = forms::text::edit::kLineLongest;

    o.type(o.summary, "Fix: ");
    o.summary.update(o.f.app(), [](TextInput& t, ui::Context<TextInput>& cx) { t.select(5, 5, cx); });
    const std::string tail(5 << 20, 'y');
    paste(o.summary, std::string(most - 6, 'x') + "日本語" + tail);
    EXPECT_EQ(text(o.summary), "Fix: " + std::string(most - 6, 'x') + "日");
    EXPECT_EQ(common::utf8::characters(text(o.summary)), most);
    EXPECT_TRUE(paints(o.f.window(), "Cut to 4,096 characters: the last 5,242,882 characters put in were left"));
    const auto counter = o.counter_glyphs();  // "4096/50"
    ASSERT_EQ(counter.size(), 7u);
    EXPECT_TRUE(testing::same_colour(counter[0], theme::ActiveTheme::theme(o.f.app()).palette.danger));
    EXPECT_EQ(log.count("text input: the limit of 4096 characters left out 5242882 of the text put in"), 1u);

    // Typing into the full field leaves out one character, and says so.
    o.summary.update(o.f.app(),
                     [](TextInput& t, ui::Context<TextInput>& cx) { t.ime_replace_text(std::nullopt, "!", cx); });
    o.redraw();
    EXPECT_TRUE(paints(o.f.window(), "Cut to 4,096 characters: the last character put in was left out"));
    auto act = [&](const ui::Entity<TextInput>& field, const ui::Action& action) {
        field.update(o.f.app(), [&](TextInput& t, ui::Context<TextInput>& cx) { t.handle(action, nullptr, cx); });
        o.redraw();
    };
    act(o.summary, forms::text::actions::Backspace{});
    EXPECT_FALSE(paints(o.f.window(), "Cut to"));
    EXPECT_EQ(common::utf8::characters(text(o.summary)), most - 1);

    act(o.summary, forms::text::actions::Undo{});
    EXPECT_EQ(common::utf8::characters(text(o.summary)), most);
    act(o.summary, forms::text::actions::Undo{});
    EXPECT_EQ(text(o.summary), "Fix: ");
    EXPECT_FALSE(paints(o.f.window(), "Cut to"));

    paste(o.description, "Body\n" + tail);
    EXPECT_TRUE(text(o.description) == "Body\n" + tail);
    EXPECT_FALSE(paints(o.f.window(), "Cut to"));
    act(o.description, forms::text::actions::Undo{});
    EXPECT_EQ(text(o.description), "");
}

}  // namespace
}  // namespace nuvo_component::git::changes

// The path field against a fake open panel: every kind of answer, the options
// it asks with, and a window that closes before the answer.

#include <gtest/gtest.h>

#include "components/forms/path.h"
#include "components/kit/kit_fixture.h"
#include "components/kit/scene_probe.h"
#include "ui/element/div.h"

namespace nuvo_component::forms::path {
namespace {

using test_support::LogCapture;
using testing::KitFixture;
using ui::desktop::OpenPanelAnswer;
using ui::desktop::OpenPanelOptions;

// Records each request and keeps its sender, for the test to answer or drop.
class FakePanel final : public ui::desktop::OpenPanel {
public:
    // The sender goes into pending and only the receiver is returned, so a request stays
    // unanswered until the test sends on that sender or destroys it. asked and pending grow
    // together, one entry each per request.
    ui::Receiver<OpenPanelAnswer> prompt_for_paths(OpenPanelOptions options) override {
        asked.push_back(options);
        auto [tx, rx] = ui::channel<OpenPanelAnswer>();
        pending.push_back(std::move(tx));
        return std::move(rx);
    }
    std::vector<OpenPanelOptions> asked;
    std::vector<ui::Sender<OpenPanelAnswer>> pending;
};

// A window showing one PathInput over a text field, with the fake panel behind it. f is declared
// first and so destroyed last, after the field's entity handle and the panel.
struct Fixture {
    KitFixture f;
    std::shared_ptr<FakePanel> panel = std::make_shared<FakePanel>();
    ui::Entity<text::TextInput> field;
    // Read by the render callback through this, so a new value shows only after a refresh and a
    // draw.
    bool folders = false;

    Fixture() {
        // The global shares ownership of the same FakePanel, which lets a test read the requests
        // through panel.
        f.app().set_global(ui::desktop::OpenPanels{panel});
        field = f.app().new_entity<text::TextInput>([&](ui::Context<text::TextInput>& cx) {
            auto t = text::TextInput::create(f.window(), cx);
            // A known starting text lets the unsuccessful answers prove that they leave the field
            // as it was.
            t.set_text("/typed/by/hand", cx);
            return t;
        });
        f.render([this](ui::Window&, ui::App&) -> ui::AnyElement {
            return ui::div().w(ui::px(380)).child(PathInput("shell-browse", field).folders(folders));
        });
    }
    // Finds the button in the current frame by role and exact label, the ellipsis character
    // included.
    void browse() { f.click(testing::accessible(f.window(), "button", "Browse…")->bounds.center()); }
    // Answers the newest request, so browse() must have reached the panel first. Running the app
    // until it parks lets the waiting code take the answer before the caller checks text or logs.
    void answer(OpenPanelAnswer a) {
        panel->pending.back().send(std::move(a));
        panel->pending.back().close();
        f.test_app().run_until_parked();
    }
    std::string text() { return field.read(f.app()).text(); }
};

TEST(PathInput, AnswersOfThePanel) {
    using Paths = std::optional<std::vector<std::string>>;
    struct Case {
        const char* name;
        // An OpenPanelAnswer holding an empty Paths is a cancelled dialog, which differs from one
        // holding an empty list and from no answer at all.
        std::optional<OpenPanelAnswer> answer;  // none: the request is dropped
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"cancelled", OpenPanelAnswer(Paths()), "/typed/by/hand", "path input: dialog cancelled"},
        {"chose nothing", OpenPanelAnswer(Paths(std::vector<std::string>{})), "/typed/by/hand",
         "path input: dialog chose nothing"},
        {"failed", OpenPanelAnswer(ui::fail("file chooser: no portal")), "/typed/by/hand",
         "path input: dialog failed: file chooser: no portal"},
        {"dropped", std::nullopt, "/typed/by/hand", "path input: dialog closed without an answer"},
        {"chose two", OpenPanelAnswer(Paths(std::vector<std::string>{"/bin/zsh", "/bin/fish"})), "/bin/zsh",
         "path input: chose 2 paths"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so no text or pending sender carries over.
        Fixture x;
        LogCapture log{"nuvo_component=info"};
        x.browse();
        EXPECT_EQ(log.count("path input: dialog opened"), 1u);
        if (c.answer) {
            x.answer(*c.answer);
        } else {
            // Destroying the sender unsent closes the channel, and the waiting side sees an end
            // without an answer.
            x.panel->pending.clear();
            x.f.test_app().run_until_parked();
        }
        EXPECT_EQ(x.text(), c.text);
        // Exactly one such line may appear; on failure the last captured message is printed.
        EXPECT_EQ(log.count(c.line), 1u) << (log.messages().empty() ? "" : log.messages().back());
    }
}

TEST(PathInput, AsksForOneFileOrOneFolder) {
    for (bool folders : {false, true}) {
        SCOPED_TRACE(folders);
        Fixture x;
        x.folders = folders;
        // The fixture has already rendered with folders false, so the button must be rebuilt
        // before it is clicked.
        x.f.window().refresh();
        x.f.draw();
        x.browse();
        ASSERT_EQ(x.panel->asked.size(), 1u);
        const OpenPanelOptions& o = x.panel->asked[0];
        EXPECT_EQ(o.files, !folders);
        EXPECT_EQ(o.directories, folders);
        EXPECT_FALSE(o.multiple);
        EXPECT_EQ(o.prompt, "Choose");
    }
}

TEST(PathInput, WithoutAPanelTheDialogFails) {
    Fixture x;
    // Undoes the constructor's set_global, so the click finds no panel to ask.
    x.f.app().remove_global<ui::desktop::OpenPanels>();
    LogCapture log{"nuvo_component=info"};
    x.browse();
    x.f.test_app().run_until_parked();
    EXPECT_EQ(log.count("path input: dialog failed: no open panel on this desktop"), 1u);
}

TEST(PathInput, AnAnswerAfterTheWindowClosedIsDropped) {
    Fixture x;
    LogCapture log{"nuvo_component=info"};
    x.browse();
    // The window goes while the request is pending. The fixture's own handle keeps the field
    // entity readable for the check below.
    x.f.app().remove_window(x.f.window().id());
    x.f.test_app().run_until_parked();
    x.answer(OpenPanelAnswer(std::optional(std::vector<std::string>{"/bin/zsh"})));
    EXPECT_EQ(x.text(), "/typed/by/hand");
    ASSERT_FALSE(log.messages().empty());
    // Only the prefix is fixed, since an error detail follows it.
    EXPECT_TRUE(log.messages().back().starts_with("path input: window closed first: ")) << log.messages().back();
}

TEST(PathDisplay, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    EXPECT_EQ(display("/home/a/\xC3\xA9t\xC3\xA9"), "/home/a/\xC3\xA9t\xC3\xA9");
    // The byte FF can't occur in UTF-8. It becomes one U+FFFD, written EF BF BD, and the x after
    // it survives.
    EXPECT_EQ(display("/tmp/\xFF"
                      "x"),
              "/tmp/\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace nuvo_component::forms::path

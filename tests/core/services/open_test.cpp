// What the window says of a file or an address the system did not open: the
// reason in plain words, the kind as the desktop names it.
#include "src/services/open.h"

#include <gtest/gtest.h>

#include <string>

namespace nuvoterminal::services {
namespace {

using Why = ui::desktop::OpenFailure::Why;

// Each row builds one failure and compares the whole sentence said() makes of it, so wording,
// quotes and the closing full stop are all fixed here. The `why` picks the form of the sentence;
// `described` and `reason` fill it in, and where they are empty a sentence that reads well without
// them is expected.
TEST(NotOpened, SaysWhyInPlainWords) {
    struct Case {
        Why why;
        const char* described;
        const char* reason;
        const char* what;
        const char* said;
    };
    // The article follows the sound and not the letter: "an RPM package", but "a DOS/Windows
    // executable". A launcher and an unknown kind leave `described` out: "desktop entry" becomes
    // "a desktop launcher", and "unknown" is not repeated. A failure with a reason puts it after a
    // colon and adds the full stop; one without a reason ends at "could not be opened".
    const Case cases[] = {
        {Why::NotDocument, "shell script", "", "name.sh",
         "“name.sh” is a shell script, which NUVOTerminal does not open."},
        {Why::NotDocument, "executable", "", "tool", "“tool” is an executable, which NUVOTerminal does not open."},
        {Why::NotDocument, "RPM package", "", "x.rpm", "“x.rpm” is an RPM package, which NUVOTerminal does not open."},
        {Why::NotDocument, "DOS/Windows executable", "", "setup.exe",
         "“setup.exe” is a DOS/Windows executable, which NUVOTerminal does not open."},
        {Why::NotDocument, "", "", "blob", "“blob” is not a document, so NUVOTerminal does not open it."},
        {Why::CanRun, "Python script", "", "run.py",
         "“run.py” is a Python script that can be run, which NUVOTerminal does not open."},
        {Why::CanRun, "", "", "run.py", "“run.py” can be run, so NUVOTerminal does not open it."},
        {Why::Launcher, "desktop entry", "", "app.desktop",
         "“app.desktop” is a desktop launcher, which NUVOTerminal does not open."},
        {Why::UnknownKind, "unknown", "", "blob",
         "NUVOTerminal does not know what kind of file “blob” is, so it does not open it."},
        {Why::NotFile, "", "", "pipe", "“pipe” is neither a file nor a folder, so NUVOTerminal does not open it."},
        {Why::NoApplication, "Markdown document", "", "notes.md",
         "No application on this desktop opens “notes.md” (Markdown document)."},
        {Why::Failed, "", "Error when getting information for file “/x”: No such file or directory", "x",
         "The desktop could not open “x”: Error when getting information for file “/x”: No such file or directory."},
        {Why::Failed, "", "", "https://example.org", "“https://example.org” could not be opened."},
        // What a program named is shown as text, never as what moves a cursor.
        {Why::NotDocument, "Zip archive", "", "a\nb\x1b[2J.zip",
         "“a\\nb\\u{1b}[2J.zip” is a Zip archive, which NUVOTerminal does not open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // The error's own text, "logged", is in none of the expected sentences, so a row fails if
        // it leaks into what the user reads.
        const ui::desktop::OpenFailure failure{
            .why = c.why, .error = ui::Error("logged"), .kind = {}, .described = c.described, .reason = c.reason};
        EXPECT_EQ(said(failure, c.what), c.said);
    }
}

}  // namespace
}  // namespace nuvoterminal::services

/*
 * Hands paths and addresses to the desktop's openers and turns a failure into a notice. Both entry
 * points pass on a callback that stays silent on success; on failure it words the reason with
 * `said` and shows it through Notices::say. These notices share one id, so a later failure
 * replaces the one before.
 */
#include "src/services/open.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "common/escape.h"
#include "src/services/notices.h"
#include "src/services/services.h"
#include "ui/app/app.h"

namespace nuvoterminal::services {

namespace {

bool upper(char c) { return c >= 'A' && c <= 'Z'; }

// The kind's words with "a" or "an" before them, as the first letters sound:
// "an executable", "a shell script", "an RPM package", "a Zip archive".
std::string with_article(std::string_view words) {
    if (words.empty()) return {};
    // With no separator the search gives npos, and substr then takes all the words.
    const std::string_view first = words.substr(0, words.find_first_of(" /-"));
    // One capital alone does not count as an acronym. "RPM package" gives "RPM", all capitals, and
    // R is in the list below, so "an"; "Zip archive" is judged as a plain word, so "a".
    const bool acronym = first.size() >= 2 && std::ranges::all_of(first, upper);
    // For an acronym, the letters whose spoken names begin with a vowel sound; U is left out, as
    // it is said "you".
    const std::string_view sounds_vowel = acronym ? "AEFHILMNORSX" : "aeiouAEIOU";
    return fmt::format("{} {}", sounds_vowel.find(words.front()) != std::string_view::npos ? "an" : "a", words);
}

// Ends a sentence that the desktop began.
std::string sentence(std::string text) {
    // Empty text stays empty, and an ending of its own is not doubled.
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
    return text;
}

// Reports a failure in `window`, if the application is still there to show it.
ui::desktop::OpenDone told(ui::App& cx, std::string what, std::optional<ui::WindowId> window = std::nullopt) {
    // The callback may run after this call returns, so it owns its text and holds the application
    // weakly: a pending open does not keep the application alive.
    return [app = cx.weak_from_this(), what = std::move(what), window](ui::desktop::Opened opened) {
        if (opened) return;
        auto live = app.lock();
        if (!live) return;
        live->update([&](ui::App& a) {
            Notices::say(a, kOpenNotice, kNotOpened, said(opened.error(), what), Stands::Awhile, Tone::Trouble, window);
        });
    };
}

}  // namespace

void open_path(ui::App& cx, const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // A path that ends in a slash, such as "/tmp/docs/", has no filename, so the whole path stands
    // in for it.
    if (name.empty()) name = path;
    get(cx).desktop.open_path(path, told(cx, std::move(name)));
}

void open(ui::App& cx, const std::string& uri, std::optional<ui::WindowId> window) {
    get(cx).desktop.open(uri, told(cx, uri, window));
}

std::string said(const ui::desktop::OpenFailure& failure, std::string_view what) {
    using Why = ui::desktop::OpenFailure::Why;
    const std::string name = named(what);
    // The description may be empty, so the cases that use it have a second wording without it.
    const std::string& kind = failure.described;
    switch (failure.why) {
        case Why::NotDocument:
            if (kind.empty()) return fmt::format("{} is not a document, so NUVOTerminal does not open it.", name);
            return fmt::format("{} is {}, which NUVOTerminal does not open.", name, with_article(kind));
        case Why::CanRun:
            if (kind.empty()) return fmt::format("{} can be run, so NUVOTerminal does not open it.", name);
            return fmt::format("{} is {} that can be run, which NUVOTerminal does not open.", name, with_article(kind));
        case Why::Launcher: return fmt::format("{} is a desktop launcher, which NUVOTerminal does not open.", name);
        case Why::UnknownKind:
            return fmt::format("NUVOTerminal does not know what kind of file {} is, so it does not open it.", name);
        case Why::NotFile:
            return fmt::format("{} is neither a file nor a folder, so NUVOTerminal does not open it.", name);
        case Why::NoApplication:
            if (kind.empty()) return fmt::format("No application on this desktop opens {}.", name);
            return fmt::format("No application on this desktop opens {} ({}).", name, kind);
        // Leaves the switch for the general wording below, which gives the desktop's reason if
        // there is one.
        case Why::Failed: break;
    }
    if (failure.reason.empty()) return fmt::format("{} could not be opened.", name);
    // Escaped first, with a limit of 400, then given its full stop, so the stop is not subject to
    // the limit.
    return fmt::format("The desktop could not open {}: {}", name, sentence(common::escaped(failure.reason, 400)));
}

}  // namespace nuvoterminal::services

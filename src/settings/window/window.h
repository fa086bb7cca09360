#pragma once
// The settings window: a second top-level window titled "Settings" whose root
// view, SettingsWindow, edits every setting at once through the store. It
// never caches the settings: each frame reads the stored record, and every
// control writes its one key at once (window/writer.h). At most one exists;
// OpenSettings ("cmd-,", anywhere) opens it or brings it forward, and
// CloseSettings ("cmd-w" inside it) closes it.
#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/forms/text/text_input.h"
#include "src/settings/window/controls.h"
#include "src/settings/window/fallbacks.h"
#include "src/settings/window/writer.h"
#include "ui/app/app.h"
#include "ui/base/subscription.h"
#include "ui/base/task.h"
#include "ui/desktop/file_chooser.h"
#include "ui/element/element.h"
#include "ui/element/focus.h"
#include "ui/element/scroll.h"
#include "ui/keys/action.h"

namespace ui {
class Window;
class WindowPlatform;
}  // namespace ui

namespace nuvoterminal {
// Opens the settings window or brings it forward.
struct OpenSettings : ui::ActionBase<OpenSettings> {
    static constexpr std::string_view kName = "nuvoterminal::OpenSettings";
};
struct CloseSettings : ui::ActionBase<CloseSettings> {
    static constexpr std::string_view kName = "nuvoterminal::CloseSettings";
};
}  // namespace nuvoterminal

namespace nuvoterminal::settings::window {

inline constexpr const char* kTarget = "nuvoterminal::settings::window";
inline constexpr const char* kContext = "Settings";

// "cmd-," opens the settings anywhere; "cmd-w" closes them in "Settings".
// Installs the application's handler of OpenSettings. Never fails.
void bind_keys(ui::App& cx);

// Brings the open settings window forward, or opens one (900 by 640, centred
// on the main display) on the platform that opens the application's windows.
// Failures are logged; the next call tries again.
void open_window(ui::App& cx);
void open_window(ui::App& cx, ui::WindowPlatform& platform);

// The sections of the window, in list order.
struct Section {
    std::string_view id;
    std::string_view label;
};
inline constexpr Section kSections[] = {{"appearance", "Appearance"}, {"terminal", "Terminal"}};

class SettingsWindow {
public:
    using Input = ui::Entity<nuvo_component::forms::text::TextInput>;

    // Builds the window's state in `window`: its three text inputs (the shell
    // field holding the stored shell), its focus, the observers of the store
    // and the update state, and the cursor preview's blink.
    static SettingsWindow make(ui::Window& window, ui::Context<SettingsWindow>& cx);

    SettingsWindow(SettingsWindow&&) noexcept = default;
    SettingsWindow& operator=(SettingsWindow&&) = delete;

    ui::AnyElement render(ui::Window& window, ui::Context<SettingsWindow>& cx);

    // The shown section; the list's pick ("settings: open {}").
    const std::string& page() const { return page_; }
    void open_section(std::string_view id, ui::Context<SettingsWindow>& cx);

    // One control's write, shown on the window (writer.h).
    Outcome write(const std::string& description, const Writer::Change& change, ui::Context<SettingsWindow>& cx);
    // The shell field's text, on every edit. It also ends the notice of a
    // Browse… that failed: the path is being typed.
    void save_shell(const std::string& text, ui::Context<SettingsWindow>& cx);
    // The shell field's Browse… found no file chooser, or its chooser failed:
    // a notice under the field says so, and that the path can be typed there.
    void browse_failed(const ui::desktop::OpenPanelError& error, ui::Context<SettingsWindow>& cx);
    const Writer& writer() const { return writer_; }

    // The Fallbacks control's operations (fallbacks.h). "Add fallback" hands
    // the keyboard to the new row's field, so the name can be typed at once;
    // Cancel, a removal and a refused pick clear the keyboard focus.
    void add_fallback(ui::Window& window, ui::Context<SettingsWindow>& cx);
    void cancel_fallback(ui::Window& window, ui::Context<SettingsWindow>& cx);
    void pick_fallback(std::size_t row, const std::string& family, ui::Window& window, ui::Context<SettingsWindow>& cx);
    void remove_fallback(std::size_t row, ui::Window& window, ui::Context<SettingsWindow>& cx);
    const Fallbacks& fallbacks() const { return fallbacks_; }

    // The Family picker's pick; a refusal puts the stored family back in the
    // field, says under it in plain words that the family cannot be drawn
    // with (the log keeps the reason), and clears the keyboard focus. A
    // family taken ends that note.
    void pick_family(const std::string& family, ui::Window& window, ui::Context<SettingsWindow>& cx);

    // The opacity slider's value: written at once, except while its thumb is
    // dragged, when it waits for the release (`release_opacity`, on any
    // button's release in the window) so that a drag saves the file once.
    void slide_opacity(double percent, ui::Window& window, ui::Context<SettingsWindow>& cx);
    void release_opacity(ui::Context<SettingsWindow>& cx);

    // One step of the cursor preview's blink (every 600 ms): the phase turns
    // only while the Appearance page shows and the cursor blinks.
    void blink(ui::Context<SettingsWindow>& cx);
    bool blink_on() const { return blink_on_; }

private:
    // Lets go of the keyboard: no control keeps it.
    void clear_focus(ui::Window& window) const;

    SettingsWindow(ui::FocusHandle focus, Input shell, Input search, Input family)
        : focus_(std::move(focus)),
          shell_input_(std::move(shell)),
          search_input_(std::move(search)),
          family_input_(std::move(family)) {}

    // The pages (window/appearance.cpp and window/terminal.cpp).
    ui::AnyElement appearance(ui::Window& window, ui::Context<SettingsWindow>& cx);
    ui::AnyElement fallback_list(const std::vector<std::string>& fallbacks, ui::Window& window,
                                 ui::Context<SettingsWindow>& cx);
    ui::AnyElement terminal(ui::Window& window, ui::Context<SettingsWindow>& cx);
    ui::AnyElement sections(ui::Context<SettingsWindow>& cx);

    // The write path as controls take it: through this window while it lives.
    Write writes(ui::Context<SettingsWindow>& cx) const;

    ui::FocusHandle focus_;
    std::optional<ui::Task<void>> blink_task_;
    std::string page_ = "appearance";
    // Where each page stands in the page column's scroll, in the order of the
    // sections: a page opens at its top the first time, and where it was left
    // after that.
    std::array<ui::ScrollHandle, std::size(kSections)> page_scrolls_;
    Writer writer_;
    Fallbacks fallbacks_;
    Input shell_input_;
    Input search_input_;
    Input family_input_;
    std::vector<ui::Subscription> subscriptions_;
    bool blink_on_ = true;
    // The opacity under a dragged thumb, not written yet.
    std::optional<float> dragged_opacity_;
    // Why Browse… gave no path, shown under the shell field.
    std::optional<std::string> browse_note_;
    // Which family the Family picker could not take, shown under it.
    std::optional<std::string> family_note_;
};

}  // namespace nuvoterminal::settings::window

namespace nuvoterminal {
using settings::window::SettingsWindow;
}

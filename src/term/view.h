#pragma once
// The view of one terminal session: it owns the session's Pty, drains the
// session's events on the UI thread (the pump), renders the grid, takes keys
// and typed text, and tells its workspace what the program did through
// TerminalEvents.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "src/sessions/look.h"
#include "src/term/find.h"
#include "src/term/keys.h"
#include "src/term/mouse.h"
#include "src/term/notices.h"
#include "src/term/pty.h"
#include "src/term/status.h"
#include "ui/app/app.h"
#include "ui/app/channel.h"
#include "ui/app/subscription.h"
#include "ui/app/task.h"
#include "ui/backend/input.h"
#include "ui/element/element.h"
#include "ui/element/focus.h"

namespace ui {
class Window;
}

namespace nuvoterminal::term::view {

// What a view tells its workspace. Tags in this order: Title, Folder, Bell, Status, Exited.
namespace events {
struct Title {
    std::string text;
};
struct Folder {
    std::filesystem::path path;
};
struct Bell {};
// The state a session's row shows; none when no record shows.
struct Status {
    std::optional<status::State> state;
};
struct Exited {
    int status = 0;
};
}  // namespace events
using TerminalEvent = std::variant<events::Title, events::Folder, events::Bell, events::Status, events::Exited>;

inline constexpr const char* kTarget = "nuvoterminal::term::view";

class TerminalView {
public:
    TerminalView(pty::Pty pty, ui::FocusHandle focus) : pty_(std::move(pty)), focus_(std::move(focus)) {}
    TerminalView(TerminalView&&) noexcept = default;
    TerminalView& operator=(TerminalView&&) = delete;

    // Builds the view around a started session and starts its pump and blink.
    static TerminalView make(pty::Pty pty, ui::Receiver<pty::PtyEvent> events, ui::Window& window,
                             ui::Context<TerminalView>& cx);

    // Fits the grid to `columns` by `rows` cells; true when the size changed.
    bool fit(std::size_t columns, std::size_t rows);
    // The same, and the find's matches follow a changed grid.
    bool fit(std::size_t columns, std::size_t rows, ui::Context<TerminalView>& cx);
    // Re-evaluates focus and reports it to programs that asked (mode 1004).
    void refocus(ui::Window& window, ui::Context<TerminalView>& cx);
    // Ends any pointer press the view holds; the workspace calls it when the view
    // stops being shown. Pointer presses are not kept yet, so there is none to end.
    void let_go(ui::Context<TerminalView>& cx) { (void)cx; }

    // ---- render (view_render.cpp) ----
    ui::AnyElement render(ui::Window& window, ui::Context<TerminalView>& cx);

    // ---- find in scrollback (find_view.cpp) ----
    // Opens the find box, or selects its pattern and focuses it when open.
    void open_find(ui::Window& window, ui::Context<TerminalView>& cx);
    // Searches again: `fresh` after the user changed the pattern or the options
    // (jumps to the newest match), otherwise because the grid changed (keeps the
    // current match on its line, does not scroll). Does nothing while closed.
    void search(bool fresh, ui::Context<TerminalView>& cx);
    // Steps to the next (newer) or previous (older) match, wrapping.
    void step_find(bool next, ui::Context<TerminalView>& cx);
    // Scrolls the grid so that the current match is in view.
    void reveal(ui::Context<TerminalView>& cx);
    void close_find(ui::Window& window, ui::Context<TerminalView>& cx);
    const std::optional<find::Finder>& finder() const { return find_; }
    // Puts text on the clipboard; `primary` marks text meant for a primary
    // selection, which goes to the clipboard here all the same.
    void copy_text(std::string_view text, bool primary, ui::Context<TerminalView>& cx);
    // Scrolls to the previous (`up`) or next prompt of the scrollback.
    void prompt_jump(bool up, ui::Context<TerminalView>& cx);

    // ---- the pump (pump.cpp) ----
    // Applies one batch of the session's events in arrival order.
    void apply(std::vector<pty::PtyEvent> batch, ui::Context<TerminalView>& cx);

    // ---- session notices (notices.cpp) ----
    // Gives a notice to the system unless the session is in view or posted within the last 3 s.
    void post(std::string body, const notify::Notice* notice, ui::Context<TerminalView>& cx);
    // A pressed system notification: whether it is this session's, and whether to show the session.
    notices::Pressed pressed(std::string_view id);
    // Recomputes the state the session's row shows; tells the workspace and posts when it changed.
    void restate(ui::Context<TerminalView>& cx);
    // The expiry of the notice `id` posted as the `count`th.
    void expired(const std::string& id, uint64_t count, ui::Context<TerminalView>& cx);

    // ---- keys and typed text (input.cpp) ----
    void key_down(const ui::KeyDownEvent& event, ui::Window& window, ui::Context<TerminalView>& cx);
    void key_up(const ui::KeyUpEvent& event, ui::Window& window, ui::Context<TerminalView>& cx);
    // Encodes a key with the terminal's modes and writes it; false when it encodes to nothing.
    bool send(const ui::Keystroke& keystroke, keys::Action action, ui::AltKeys alt, ui::Context<TerminalView>& cx,
              std::optional<char32_t> unshifted = std::nullopt);
    // The one road of bytes to the program: back to the live screen, selection gone.
    void input(std::string_view bytes, ui::Context<TerminalView>& cx);
    // Text from the clipboard or an input method's paste, bracketed when the program asked.
    void paste_text(std::string_view text, ui::Context<TerminalView>& cx);
    // The input method's commit and composition.
    void commit_text(std::string_view text, ui::Context<TerminalView>& cx);
    void mark_text(std::string_view text, ui::Context<TerminalView>& cx);
    void unmark_text(ui::Context<TerminalView>& cx);
    // A clipboard item the input method hands over: pasted like any paste.
    void ime_paste(const std::optional<std::string>& item, ui::Context<TerminalView>& cx);

    const pty::Pty& pty() const { return pty_; }
    uint32_t pid() const { return pty_.pid(); }
    const ui::FocusHandle& focus() const { return focus_; }
    std::size_t columns() const { return columns_; }
    std::size_t rows() const { return rows_; }
    const std::string& title() const { return title_; }
    bool shown() const { return shown_; }
    void set_shown(bool shown) { shown_ = shown; }
    bool caret_on() const { return caret_on_; }
    bool blinking() const { return blinking_; }
    const std::optional<std::string>& marked() const { return marked_; }
    ui::Bounds caret_bounds() const { return caret_bounds_; }
    uint64_t folder_reports() const { return folder_reports_; }
    mouse::MouseMode mouse_mode() const { return mouse_mode_; }
    bool window_active() const { return window_active_; }
    // 0 no prompt, 1 prompt shown, 2 command line being typed.
    uint8_t prompt_phase() const { return prompt_phase_; }
    uint8_t prompt_clicks() const { return prompt_clicks_; }
    bool command_started() const { return command_started_; }
    std::optional<int32_t> last_exit() const { return last_exit_; }
    bool herdr_running() const { return herdr_running_; }
    void set_herdr_running(bool running) { herdr_running_ = running; }
    const status::Records& records() const { return records_; }
    // Changes by key input and herdr polling; call restate afterwards.
    status::Records& records() { return records_; }
    const notices::Notices& notices() const { return notices_; }
    // The session's look for its row and the companion; none when nothing shows.
    std::optional<sessions::SessionLook> look() const { return sessions::look(records_, last_exit_); }

    // Grid painting records where it drew, for the input method and the pointer.
    void painted(ui::Point origin, ui::Size cell, std::optional<ui::Bounds> caret);
    void set_cell(uint16_t width, uint16_t height) { cell_width_ = width, cell_height_ = height; }
    // The blink task's tick.
    void blink_tick(ui::Context<TerminalView>& cx);

private:
    // Parts of the pump (pump.cpp).
    void apply_mark(const marks::Mark& mark, ui::Context<TerminalView>& cx);
    void apply_ask(notify::Ask& ask, ui::Context<TerminalView>& cx);

    pty::Pty pty_;
    std::size_t columns_ = 0;
    std::size_t rows_ = 0;
    uint16_t cell_width_ = 8;
    uint16_t cell_height_ = 16;

    ui::FocusHandle focus_;
    bool window_active_ = false;
    bool focus_reported_ = false;
    bool shown_ = true;

    bool blinking_ = false;
    bool caret_on_ = true;

    std::string title_;
    uint64_t folder_reports_ = 0;
    mouse::MouseMode mouse_mode_{};
    uint8_t prompt_phase_ = 0;
    uint8_t prompt_clicks_ = 0;
    bool command_started_ = false;
    std::optional<int32_t> last_exit_;
    bool herdr_running_ = false;
    status::Records records_;
    notices::Notices notices_;

    std::optional<find::Finder> find_;
    ui::AnyElement find_box(ui::Window& window, ui::Context<TerminalView>& cx);

    std::unordered_map<std::string, bool> held_keys_;
    std::optional<std::string> marked_;
    ui::Bounds caret_bounds_;
    ui::Point grid_origin_;
    ui::Size grid_cell_;

    std::optional<ui::Task<void>> pump_task_;
    std::optional<ui::Task<void>> blink_task_;
    std::vector<ui::Subscription> subscriptions_;
    ui::Subscription settings_observer_;
};

}  // namespace nuvoterminal::term::view

namespace nuvoterminal::term {
using view::TerminalEvent;
using view::TerminalView;
}  // namespace nuvoterminal::term

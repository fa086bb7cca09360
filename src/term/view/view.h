#pragma once
// The view of one terminal session. It owns the session's Pty and composes the
// parts that do the work: the event pump (what the program says), the notices
// presenter (the session's status and its notices to the system), the input
// encoder (keys, pastes, typed text), the find controller, the caret and the
// pointer. The view itself fits the grid, follows focus, renders, and is the
// one road of bytes to the program (`input`). It tells its workspace what the
// program did through TerminalEvents.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/term/paint/frame.h"
#include "src/term/session/pty.h"
#include "src/term/stream/notices.h"
#include "src/term/view/caret.h"
#include "src/term/view/find.h"
#include "src/term/view/input.h"
#include "src/term/view/output_pace.h"
#include "src/term/view/paste.h"
#include "src/term/view/pointer_controller.h"
#include "src/term/view/pump.h"
#include "src/term/view/view_events.h"
#include "ui/app/app.h"
#include "ui/app/paste.h"
#include "ui/base/channel.h"
#include "ui/base/clipboard.h"
#include "ui/base/input.h"
#include "ui/base/subscription.h"
#include "ui/base/task.h"
#include "ui/base/task_lines.h"
#include "ui/element/element.h"
#include "ui/element/focus.h"

namespace ui {
class Window;
template <class T>
struct DragMoveEvent;
}  // namespace ui
namespace nuvoterminal::term::scrollbar {
struct ThumbDrag;
}

namespace nuvoterminal::term::view {

inline constexpr const char* kTarget = "nuvoterminal::term::view";

// How far in from the view's top or bottom edge the label of a hovered link's
// address reaches, px: what stands over the view along that edge keeps this
// much clear.
inline constexpr float kLinkLabelReach = 26;

// An edge of the view, for what stands over it.
enum class Edge : uint8_t { Top, Bottom };

class TerminalView {
public:
    TerminalView(TerminalView&&) noexcept = default;
    TerminalView& operator=(TerminalView&&) = delete;

    // Builds the view around a started session and starts its pump and blink.
    static TerminalView make(pty::Pty pty, outbox::Reader events, ui::Window& window, ui::Context<TerminalView>& cx);

    ui::AnyElement render(ui::Window& window, ui::Context<TerminalView>& cx);

    // Fits the grid to `columns` by `rows` cells; true when the size changed,
    // and then the pseudo-terminal is resized and the find follows the grid.
    bool fit(std::size_t columns, std::size_t rows, ui::Context<TerminalView>& cx);

    // Whether the session is the one its workspace shows. A hidden view lets
    // go of what the pointer held: no release will reach it.
    void set_shown(bool shown, ui::Context<TerminalView>& cx);
    // A pressed system notification: whether it is this session's, and whether to show the session.
    notices::Pressed pressed(std::string_view id, ui::Context<TerminalView>& cx);

    // The session's agent-status records, and the status of its last finished
    // command (none until a command ends with a status).
    const status::Records& records() const { return notices_.records(); }
    std::optional<int32_t> last_exit() const { return pump_.program().last_exit; }

    // The grid as last fitted, with its cell size: what a session started
    // beside this one in the same place is given, so it starts at its size.
    vt::WindowSize grid_size() const { return pty::fit(columns_, rows_, cell_width_, cell_height_); }

    // A thumb of a scrollbar in the window moved (scrollbar.cpp): the display
    // follows it when it is this view's.
    void drag_thumb(const ui::DragMoveEvent<scrollbar::ThumbDrag>& event, ui::Window& window,
                    ui::Context<TerminalView>& cx);

    // The edge along which what stands over the view (the window's notices)
    // hides least of where the user types: the top while the caret, on the
    // row of the prompt and of what is being typed, is in the grid's lower
    // half or scrolled out of view below it; else the bottom, as while the
    // find box, at the top, is open.
    Edge quiet_edge() const;

    const ui::FocusHandle& focus() const { return focus_; }
    uint32_t pid() const { return pty_.pid(); }

private:
    friend class input::Handler;
    // The view as its pump and its notices presenter see it (view_host.h).
    class Host;
    // The view as grid painting sees it (grid_host.h).
    class GridHost;

    TerminalView(pty::Pty pty, ui::FocusHandle focus);

    // Grid painting's layout: where the grid was laid out, its cell size, and
    // the caret's rectangle (none when the cursor is out of view).
    void painted(ui::Point origin, ui::Size cell, std::optional<ui::Bounds> caret);

    // Re-evaluates focus and reports it to programs that asked (mode 1004).
    void refocus(ui::Window& window, ui::Context<TerminalView>& cx);
    // Applies one batch of the session's events.
    void apply(std::vector<pty::PtyEvent> batch, ui::Context<TerminalView>& cx);
    // Asks for the frame that shows `bursts` of new output: now, or when a flood's next frame is due.
    void ask_frame(std::size_t bursts, ui::Context<TerminalView>& cx);
    notices::Scene scene(ui::Context<TerminalView>& cx) const;

    // Keys and text (view_input.cpp).
    void key_down(const ui::KeyDownEvent& event, ui::Window& window, ui::Context<TerminalView>& cx);
    void key_up(const ui::KeyUpEvent& event, ui::Window& window, ui::Context<TerminalView>& cx);
    input::Modes modes() const;
    // The one road of bytes to the program: back to the live screen, the
    // selection gone, finished status records answered.
    void input(std::string_view bytes, ui::Context<TerminalView>& cx);
    // What going back to the live screen changed, found under the emulator lock.
    struct Cleared {
        bool selection = false;
        bool scrolled = false;
    };
    // The emulator's side of a write (the caller holds the lock).
    static Cleared clear_for_input(vt::Term& term);
    // The rest of a write, after the lock is released. While a paste waits
    // for the clipboard the bytes wait behind it.
    void deliver(std::string_view bytes, Cleared cleared, ui::Context<TerminalView>& cx);
    // Bytes went to the program: the answer must not wait for a flood's next frame.
    void written();
    // A key encoded with the modes read under the same lock as the write's
    // bookkeeping: one lock per key.
    void type_keyed(const std::function<input::Keyed(const input::Modes&)>& encode, ui::Window& window,
                    ui::Context<TerminalView>& cx);
    // Text pasted, bracketed when the program asked, and written a piece at a
    // time as the program reads it.
    void paste_text(std::string text, ui::Context<TerminalView>& cx);
    // Asks for the clipboard's text, which comes later; until it does what
    // the user gives waits behind the paste. Ignored while a paste waits.
    void read_clipboard(ui::Context<TerminalView>& cx);
    // The clipboard answered the paste that waits. A read that found nothing
    // says why, where there is a reason.
    void clipboard_read(ui::PasteAnswer answer, ui::Context<TerminalView>& cx);
    // Gives up the paste that waits (the user's Escape or Ctrl+C); what waited behind it goes on.
    void give_up_paste(ui::Context<TerminalView>& cx);
    // Hands on, in order, what waited behind a paste.
    void release_held(ui::Context<TerminalView>& cx);
    // Puts text the user copied on the clipboard and says so in the log;
    // `primary` marks text meant for a primary selection (copy on select, an
    // OSC 52 write to the selection), which goes to X11's primary selection as
    // well.
    void copy_text(std::string_view text, bool primary, ui::Context<TerminalView>& cx);
    // The same without a line: a program's OSC 52 write, which comes as often
    // as the program writes one, is told by the pump's limited line alone.
    void put_on_clipboard(std::string_view text, bool primary, ui::Context<TerminalView>& cx);

    // The pointer (view_pointer.cpp): each event goes to the pointer controller.
    class PointerOutlet;
    pointer::Target pointed(ui::Context<TerminalView>& cx) const;
    void mouse_down(const ui::MouseDownEvent& event, ui::Window& window, ui::Context<TerminalView>& cx);
    void mouse_move(const ui::MouseMoveEvent& event, ui::Bounds bounds, ui::Window& window,
                    ui::Context<TerminalView>& cx);
    void mouse_up(const ui::MouseUpEvent& event, ui::Context<TerminalView>& cx);
    void mouse_leave(ui::Context<TerminalView>& cx);
    void wheel(const ui::ScrollWheelEvent& event, ui::Window& window, ui::Context<TerminalView>& cx);
    void drop_paths(const std::vector<std::string>& paths, ui::Context<TerminalView>& cx);
    // Releases what the pointer holds: the drag, the press, the buttons a program was told of.
    void let_go(ui::Context<TerminalView>& cx);
    // Opens a clicked link, or says why not. A file link's check reads the
    // file system, off the UI thread: it opens once the file links clicked
    // before it in the same folder have, while any other opens at once.
    void open_link(const std::string& uri, ui::Context<TerminalView>& cx);

    // The terminal element's actions (view_render.cpp).
    void copy_selection(ui::Context<TerminalView>& cx);
    void paste_clipboard(ui::Context<TerminalView>& cx);
    void select_all(ui::Context<TerminalView>& cx);
    void prompt_jump(bool up, ui::Context<TerminalView>& cx);
    // Where the link under the pointer leads, over the grid.
    ui::AnyElement target_label(const std::string& uri, ui::Context<TerminalView>& cx) const;
    // The grid's snapshot, with find's matches and the hovered link; `target`
    // gets where that link leads. The caller holds the emulator lock.
    frame::Frame take_frame(vt::Term& term, const ink::Ink& ink, ui::Hsla warning, std::optional<std::string>& target);

    pty::Pty pty_;
    std::size_t columns_ = 0;
    std::size_t rows_ = 0;
    uint16_t cell_width_ = 8;
    uint16_t cell_height_ = 16;
    ui::Bounds caret_bounds_;

    ui::FocusHandle focus_;
    bool window_active_ = false;
    bool focus_reported_ = false;
    bool shown_ = true;
    // herdr runs in the session (its polling task follows a herdr server).
    bool herdr_running_ = false;

    caret::Caret caret_;
    pump::Pump pump_;
    notices::Presenter notices_;
    input::Encoder keyboard_;
    find::Controller find_;
    pointer::Controller pointer_;
    using Pastes = ui::PendingPaste<paste::Held>;
    Pastes pastes_;
    output_pace::OutputPace pace_;
    // Held while a flood's next frame is due later, and while the session is
    // not shown: the output that comes meanwhile is taken once, when that
    // frame is due or the session shows again.
    outbox::OutputHold output_hold_;
    // The grid's rows as the last frame took them, kept for the next.
    frame::Frames frames_;

    std::optional<ui::Task<void>> pump_task_;
    std::optional<ui::Task<void>> blink_task_;
    std::optional<ui::Task<void>> herdr_task_;
    // Asks for a flood's next frame when it is due.
    std::optional<ui::Task<void>> pace_task_;
    // File links clicked while those before them still wait for their files:
    // past this many, file systems that do not answer would hold them for good.
    static constexpr std::size_t kLinksWaiting = 8;
    // The clicked file links whose checks wait, in a line for each folder
    // (view_pointer.cpp).
    ui::TaskLines opening_{kLinksWaiting};
    std::vector<ui::Subscription> subscriptions_;
    ui::Subscription settings_observer_;
    ui::Subscription zoom_observer_;
};

}  // namespace nuvoterminal::term::view

namespace nuvoterminal::term {
using view::TerminalEvent;
using view::TerminalView;
}  // namespace nuvoterminal::term

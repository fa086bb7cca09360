#pragma once
// The event pump: everything a session's program says reaches the UI thread as
// PtyEvents, and the pump applies them in batches. It keeps what the program
// told the view (title, folder reports, mouse mode, prompt marks), answers the
// program's queries, turns command ends and notification requests into
// notices, keeps the status records, and tells the workspace through
// TerminalEvents. What it does outside its own state goes through its Host.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/term/session/outbox.h"
#include "src/term/stream/mouse.h"
#include "src/term/stream/notices.h"
#include "src/term/stream/pty_event.h"
#include "src/term/view/view_events.h"
#include "ui/app/async_app.h"
#include "ui/base/task.h"
#include "vt/color.h"
#include "vt/event.h"

namespace nuvoterminal::term::pump {

inline constexpr const char* kTarget = "nuvoterminal::term::view";

// Where the shell is between its prompt marks (OSC 133).
enum class PromptPhase : uint8_t {
    None,    // no prompt: none came yet, or a command's output began (C)
    Prompt,  // a prompt is shown (A)
    Input,   // the command line is being typed (B)
};

// What the session's program has told the view.
struct Program {
    std::string title;            // the last title it set; empty after a full reset
    uint64_t folder_reports = 0;  // how many folder reports (OSC 7) arrived
    mouse::MouseMode mouse_mode;
    PromptPhase prompt_phase = PromptPhase::None;
    marks::Clicks prompt_clicks = marks::Clicks::Arrows;  // of the last prompt mark
    bool command_started = false;                         // an output mark came since the last done mark
    std::optional<int32_t> last_exit;                     // the status of the last done mark
};

// What applying the program's events needs of the rest of the view.
class Host {
public:
    virtual void emit(view::TerminalEvent event) = 0;
    // An answer to the program's query; a closed session drops it, and so does one
    // whose program has not read the answers it was already given.
    virtual void write(std::string_view bytes) = 0;
    // Text for the system clipboard; `primary` when the program named its selection.
    virtual void copy(std::string_view text, bool primary) = 0;
    // The colour behind a colour query's index (Ink::requested).
    virtual vt::Rgb colour(std::size_t index) = 0;
    // The grid's size in cells and pixels, for the text-area size reply.
    virtual vt::WindowSize text_area() = 0;
    // The session's status and notices, and the view's side of them.
    virtual notices::Presenter& notices() = 0;
    virtual notices::Outlet& outlet() = 0;
    // Whether the session is shown in the active window.
    virtual bool in_view() = 0;
    virtual ui::Clock::time_point now() = 0;

protected:
    ~Host() = default;
};

class Pump {
public:
    explicit Pump(uint32_t pid) : pid_(pid) {}

    // Applies one batch in arrival order. True when it held new content (the
    // engine's wake-up), so that the caret shows and the find follows the grid.
    bool apply(std::vector<pty::PtyEvent> batch, Host& host);

    const Program& program() const { return program_; }

private:
    void engine(vt::Event& event, Host& host, bool& new_content);
    void mark(const marks::Mark& mark, Host& host);
    void ask(notify::Ask& ask, Host& host);
    notices::Scene scene(Host& host) const;
    // Queues an answer to the program; `apply` writes the batch's answers at its end.
    void answer(std::string_view bytes);

    uint32_t pid_;
    Program program_;
    bool clipboard_read_refused_ = false;
    std::string answers_;
};

// The most events one turn applies. A flood waits in the outbox (and then in
// the pseudo-terminal) while input, resizes and painting take their turns.
inline constexpr std::size_t kMaxTurn = 512;

// Drains `events` in batches: whatever queued while the UI thread was busy goes
// to `apply` in one call, up to kMaxTurn; past that the rest waits for a later
// turn of the UI loop. Ends when every writer is gone and nothing is left, or
// when `apply` returns false (its view is gone).
ui::Task<void> drain(outbox::Reader events, std::function<bool(std::vector<pty::PtyEvent>)> apply, ui::AsyncApp cx);

}  // namespace nuvoterminal::term::pump

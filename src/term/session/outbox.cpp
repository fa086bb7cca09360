#include "src/term/session/outbox.h"

#include <utility>

#include "common/overloaded.h"
#include "ui/base/log.h"

namespace nuvoterminal::term::outbox {

namespace {
constexpr std::string_view kTarget = "nuvoterminal::term::pty";
}  // namespace

namespace detail {

// Kinds of which at most one waits: a later one is merged into the waiting one.
enum class Merged : uint8_t { Wakeup, Bell, BlinkChange, EngineTitle, Title, Clipboard, Selection, Count };

struct State {
    State(uint32_t pid, Limits limits) : pid(pid), limits(limits) {}

    const uint32_t pid;
    const Limits limits;

    std::mutex mutex;
    std::deque<pty::PtyEvent> queue;
    // How many events left the queue's front so far: a waiting event's place is
    // its number less this.
    uint64_t taken = 0;
    // The number of the waiting event of each merged kind.
    std::optional<uint64_t> merged[static_cast<std::size_t>(Merged::Count)];
    std::size_t waiting = 0;  // the waiting events' rough size
    std::size_t answers = 0;  // bytes of answers among them
    std::size_t dropped = 0;  // answers dropped since the last log line
    bool nudged = false;      // a nudge waits in the channel
    bool held = false;        // new output alone does not nudge (OutputHold)
    bool stopped = false;     // the reader was told to stop
    bool open = true;         // the UI side is there
    std::function<void()> resume;
};

}  // namespace detail

namespace {

using detail::Merged;
using detail::State;

// What an event costs while it waits: a fixed part for the event and its
// place, and the text it carries.
constexpr std::size_t kEventCost = 64;

// Bytes an answer to a query takes; those the UI computes later are counted
// at a typical answer's size.
constexpr std::size_t kComputedAnswer = 32;

struct Kind {
    std::optional<Merged> merged;
    std::size_t text = 0;    // bytes of text the event carries
    std::size_t answer = 0;  // bytes of answer to the program, 0 when it is none
};

Kind kind_of(const pty::PtyEvent& event) {
    return std::visit(
        common::Overloaded{
            [](const vt::Event& e) {
                return std::visit(common::Overloaded{
                                      [](const vt::events::Wakeup&) { return Kind{Merged::Wakeup}; },
                                      [](const vt::events::Bell&) { return Kind{Merged::Bell}; },
                                      [](const vt::events::CursorBlinkingChange&) { return Kind{Merged::BlinkChange}; },
                                      [](const vt::events::Title& t) {
                                          return Kind{Merged::EngineTitle, t.title.size()};
                                      },
                                      [](const vt::events::ClipboardStore& c) {
                                          return Kind{c.target == vt::ClipboardType::Selection ? Merged::Selection
                                                                                               : Merged::Clipboard,
                                                      c.text.size()};
                                      },
                                      [](const vt::events::PtyWrite& w) {
                                          return Kind{std::nullopt, 0, w.text.size()};
                                      },
                                      [](const vt::events::ColorRequest&) {
                                          return Kind{std::nullopt, 0, kComputedAnswer};
                                      },
                                      [](const vt::events::TextAreaSizeRequest&) {
                                          return Kind{std::nullopt, 0, kComputedAnswer};
                                      },
                                      [](const auto&) { return Kind{}; },
                                  },
                                  e);
            },
            [](const pty::Title& t) {
                return Kind{Merged::Title, t.text.size()};
            },
            [](const pty::Folder& f) {
                return Kind{std::nullopt, f.path.native().size()};
            },
            [](const status::Status& s) {
                return std::holds_alternative<status::Query>(s) ? Kind{std::nullopt, 0, kComputedAnswer} : Kind{};
            },
            [](const notify::Ask& a) {
                if (const auto* show = std::get_if<notify::Show>(&a)) {
                    return Kind{std::nullopt, show->notice.title.size() + show->notice.body.size()};
                }
                if (std::holds_alternative<notify::Alive>(a) || std::holds_alternative<notify::Query>(a)) {
                    return Kind{std::nullopt, 0, kComputedAnswer};
                }
                return Kind{};
            },
            [](const auto&) { return Kind{}; },
        },
        event);
}

// A wake-up merged into a waiting one passes on the bursts of the waiting one.
void add_bursts(const pty::PtyEvent& waiting, pty::PtyEvent& merged) {
    const auto* engine = std::get_if<vt::Event>(&waiting);
    auto* into = std::get_if<vt::Event>(&merged);
    if (engine == nullptr || into == nullptr) return;
    const auto* before = std::get_if<vt::events::Wakeup>(engine);
    auto* after = std::get_if<vt::events::Wakeup>(into);
    if (before != nullptr && after != nullptr) after->bursts += before->bursts;
}

// A reset of the title ends the run a later title may merge into: the one
// before the reset must not take the place of the one after it.
void forget_titles(State& s, const pty::PtyEvent& event) {
    if (std::holds_alternative<pty::Reset>(event)) {
        s.merged[static_cast<std::size_t>(Merged::Title)].reset();
        s.merged[static_cast<std::size_t>(Merged::EngineTitle)].reset();
    } else if (const auto* e = std::get_if<vt::Event>(&event);
               e && std::holds_alternative<vt::events::ResetTitle>(*e)) {
        s.merged[static_cast<std::size_t>(Merged::EngineTitle)].reset();
    }
}

}  // namespace

bool Writer::send(pty::PtyEvent event) const {
    State& s = *state_;
    const Kind kind = kind_of(event);
    bool nudge = false;
    {
        std::lock_guard lock(s.mutex);
        if (!s.open) return false;
        if (kind.answer > 0) {
            if (s.answers + kind.answer > s.limits.answers) {
                ++s.dropped;
                return true;
            }
            s.answers += kind.answer;
        }
        forget_titles(s, event);
        std::optional<uint64_t>* slot = kind.merged ? &s.merged[static_cast<std::size_t>(*kind.merged)] : nullptr;
        if (slot != nullptr && slot->has_value()) {
            // The waiting one takes the new one's content: only the last title
            // or clipboard text of a burst is applied, and a bell rings once.
            pty::PtyEvent& waiting = s.queue[static_cast<std::size_t>(**slot - s.taken)];
            const std::size_t old_text = kind_of(waiting).text;
            s.waiting = s.waiting - old_text + kind.text;
            add_bursts(waiting, event);
            waiting = std::move(event);
            return true;
        }
        if (slot != nullptr) *slot = s.taken + s.queue.size();
        s.queue.push_back(std::move(event));
        s.waiting += kEventCost + kind.text;
        if (s.held && kind.merged == Merged::Wakeup) return true;
        nudge = !std::exchange(s.nudged, true);
    }
    if (nudge) nudge_.send(std::monostate{});
    return true;
}

uint32_t Writer::pid() const { return state_->pid; }

bool Writer::behind() const {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.waiting < s.limits.waiting) return false;
    s.stopped = true;
    return true;
}

void Writer::on_caught_up(std::function<void()> resume) const {
    std::lock_guard lock(state_->mutex);
    state_->resume = std::move(resume);
}

std::vector<pty::PtyEvent> Reader::take(std::size_t max) {
    State& s = *state_;
    std::vector<pty::PtyEvent> out;
    std::function<void()> resume;
    std::size_t dropped = 0;
    {
        std::lock_guard lock(s.mutex);
        const std::size_t n = std::min(max, s.queue.size());
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Kind kind = kind_of(s.queue.front());
            s.waiting -= kEventCost + kind.text;
            s.answers -= kind.answer;
            out.push_back(std::move(s.queue.front()));
            s.queue.pop_front();
        }
        s.taken += n;
        for (auto& slot : s.merged) {
            if (slot && *slot < s.taken) slot.reset();
        }
        if (s.queue.empty()) {
            // A nudge for what was just taken would only wake the UI for nothing.
            s.nudged = false;
            while (nudge_.try_recv()) {}
        }
        // Half the bound, so a reader that goes on has room for a burst before it stops again.
        if (s.stopped && s.waiting < s.limits.waiting / 2) {
            s.stopped = false;
            resume = s.resume;
        }
        dropped = std::exchange(s.dropped, 0);
    }
    if (dropped > 0) {
        ui::log::limited::warn(kTarget, ui::log::Session{s.pid},
                               "pty {}: the program asked faster than the window answers; {} answers dropped", s.pid,
                               dropped);
    }
    if (resume) resume();
    return out;
}

void OutputHold::hold() const {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->held = true;
}

bool OutputHold::release() const {
    if (!state_) return false;
    bool waits = false;
    bool nudge = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->held = false;
        waits = !state_->queue.empty();
        nudge = waits && !std::exchange(state_->nudged, true);
    }
    if (nudge) nudge_.send(std::monostate{});
    return waits;
}

bool Reader::is_closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.empty() && nudge_.is_closed();
}

Reader::~Reader() {
    if (!state_) return;
    std::deque<pty::PtyEvent> dropped;
    std::lock_guard lock(state_->mutex);
    state_->open = false;
    dropped.swap(state_->queue);
}

Ends make(uint32_t pid, Limits limits) {
    auto state = std::make_shared<State>(pid, limits);
    auto [sender, receiver] = ui::channel<std::monostate>();
    ui::WeakSender<std::monostate> weak = sender.weak();
    return Ends{Writer(state, std::move(sender)), Reader(state, std::move(receiver), std::move(weak))};
}

vt::IoResult Gated::read(std::span<std::uint8_t> buffer) {
    const vt::IoResult got = source_->read(buffer);
    if (got && got.bytes > 0) ui::log::trace(kTarget, "pty {}: {} bytes read", writer_.pid(), got.bytes);
    return got;
}

vt::IoResult Gated::write(std::span<const std::uint8_t> bytes) {
    const vt::IoResult put = source_->write(bytes);
    if (put && put.bytes > 0) ui::log::trace(kTarget, "pty {}: {} bytes written", writer_.pid(), put.bytes);
    return put;
}

vt::PtyDescriptors Gated::descriptors() const {
    vt::PtyDescriptors fds = source_->descriptors();
    if (writer_.behind()) fds.output = fds.output_beneath = -1;
    return fds;
}

}  // namespace nuvoterminal::term::outbox

#pragma once
// The byte-stream tap: sits between a session's pseudo-terminal and the
// engine. It scans the program's output for the sequences of our own concern
// (titles, folder, prompt marks, notification requests, agent status, full
// reset), reports them as PtyEvents, follows the mouse mode, lets the prompt
// pass rewrite the marks into region links, and hands every byte on to the
// engine. It runs on the session's reader thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/term/stream/notify.h"
#include "src/term/stream/prompts.h"
#include "src/term/stream/pty_event.h"
#include "src/term/stream/tap/modes.h"
#include "vt/parser.h"
#include "vt/titles.h"
#include "vt/pty_source.h"

namespace nuvoterminal::term::tap {

// The longest OSC taken, by how its data begins: titles may be long, OSC 99
// carries a 4 KiB base64 payload plus metadata, the rest is small. A longer
// one is dropped whole.
std::size_t osc_limit(std::string_view start);

// The scanner's and the passes' state, apart from the pseudo-terminal: feeds on
// the bytes read and returns the bytes for the engine.
class Tap {
public:
    Tap(pty::Sink sink, uint32_t pid);

    // Scans `bytes`, reports what it finds, follows the mouse mode and returns
    // the prompt pass's output (valid until the next call).
    std::string_view feed(std::string_view bytes);

    // Bytes the prompt pass holds back for the next call.
    std::size_t pending() const { return prompts_.pending(); }

    const vt::Titles& titles() const { return titles_; }
    mouse::MouseMode mouse_mode() const { return modes_.mode(); }

private:
    // What the tap's parser reports to; the parser is the engine's own, so the
    // tap reads every sequence exactly as the engine will.
    struct Reader;

    void on_esc(uint32_t key);
    void on_csi(const vt::Params& params, uint32_t key);
    void on_osc(std::string_view data, vt::OscEnd end);
    void report_osc(std::string_view data, std::size_t total_length);
    void report_reset();
    void report_pop();
    void folder(std::string_view text);
    void send(pty::PtyEvent event);

    pty::Sink sink_;
    uint32_t pid_;
    vt::Titles titles_;
    modes::Modes modes_;
    prompts::Prompts prompts_;
    notify::Kitty kitty_;
    std::optional<std::filesystem::path> folder_;
    vt::Parser parser_;
};

// The engine reads the pseudo-terminal through this; everything but reading
// goes to the wrapped pseudo-terminal unchanged.
class Tapped final : public vt::PtySource {
public:
    // Room kept in the engine's buffer for what the prompt pass may add, and the
    // buffer bytes reserved per byte read (see prompts::Prompts).
    static constexpr std::size_t kSlack = prompts::Prompts::kSlack;
    static constexpr std::size_t kPerByte = prompts::Prompts::kPerByte;

    Tapped(std::unique_ptr<vt::PtySource> pty, pty::Sink sink, uint32_t pid);

    vt::IoResult read(std::span<std::uint8_t> buffer) override;
    vt::IoResult write(std::span<const std::uint8_t> bytes) override;
    vt::PtyDescriptors descriptors() const override { return pty_->descriptors(); }
    std::optional<vt::events::ChildExit> next_child_event() override { return pty_->next_child_event(); }
    void on_resize(vt::WindowSize size) override { pty_->on_resize(size); }

    const Tap& tap() const { return tap_; }

private:
    std::unique_ptr<vt::PtySource> pty_;
    Tap tap_;
    uint32_t pid_;
    std::vector<std::uint8_t> scratch_;
};

// This machine's host name (gethostname, UTF-8), read once.
const std::string& host_name();

}  // namespace nuvoterminal::term::tap

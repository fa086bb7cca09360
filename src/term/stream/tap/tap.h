#pragma once
// The byte-stream tap: watches a session's stream for the sequences of our own
// concern (titles, folder, prompt marks, notification requests, agent status,
// full reset) and the mouse mode, and reports them as PtyEvents. It parses
// nothing itself: it observes the engine's one parse (vt::Observer), on the
// session's reader thread, so it reads every sequence exactly as the engine
// does and the title stack is the engine's.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/term/stream/notify.h"
#include "src/term/stream/pty_event.h"
#include "vt/observer.h"

namespace nuvoterminal::term::tap {

// The longest OSC taken, by how its data begins: titles may be long, OSC 99
// carries a 4 KiB base64 payload plus metadata, the rest is small. A longer
// one is dropped whole.
std::size_t osc_limit(std::string_view start);

class Tap final : public vt::Observer {
public:
    Tap(pty::Sink sink, uint32_t pid);

    // True for the queries the view answers (agent status, notifications).
    bool osc(std::string_view data, vt::OscEnd end) override;
    void title(const std::string& title) override;
    void mouse_modes(vt::ModeSet modes) override;
    void reset() override;
    // Mouse modes are reported once per parsed chunk, so a program switching
    // them back and forth costs one event.
    void parsed() override;

    // The mouse mode last reported.
    mouse::MouseMode mouse_mode() const { return reported_; }

private:
    bool report_osc(std::string_view data, std::size_t total_length);
    void folder(std::string_view text);
    void send(pty::PtyEvent event);

    pty::Sink sink_;
    uint32_t pid_;
    mouse::MouseMode mode_;
    mouse::MouseMode reported_;
    notify::Kitty kitty_;
    std::optional<std::filesystem::path> folder_;
};

// This machine's host name (gethostname, UTF-8), read once.
const std::string& host_name();

}  // namespace nuvoterminal::term::tap

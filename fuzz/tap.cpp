// Fuzzes the byte-stream tap: any output a program can write, split into reads
// anywhere. The tap must not crash or grow without bound, and its findings and
// the bytes it hands the engine must not depend on where the reads end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "src/term/stream/tap/tap.h"
#include "ui/base/log.h"

namespace {

using nuvoterminal::term::pty::PtyEvent;
using nuvoterminal::term::tap::Tap;

// A coarse fingerprint of an event; enough to notice a finding that appears or vanishes.
std::size_t kind(const PtyEvent& e) { return e.index(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        ui::log::set_filter("nuvoterminal=off");
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    // The first byte chooses the read size of the split feed.
    const std::size_t step = 1 + data[0] % 16;
    const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::size_t> whole_events, split_events;
    std::string whole_out, split_out;
    Tap whole(
        [&](PtyEvent e) {
            if (e.index() != 2) whole_events.push_back(kind(e));
            return true;
        },
        1);
    Tap split(
        [&](PtyEvent e) {
            if (e.index() != 2) split_events.push_back(kind(e));
            return true;
        },
        1);
    whole_out = whole.feed(in);
    for (std::size_t at = 0; at < in.size(); at += step) {
        const std::string_view chunk = in.substr(at, step);
        const std::size_t before = split.pending();
        const std::string_view out = split.feed(chunk);
        // The room the tap reserves in the engine's buffer must always suffice.
        if (out.size() > before + 4128 + 517 * chunk.size()) std::abort();
        split_out += out;
    }

    if (whole_events != split_events || whole_out != split_out || !(whole.mouse_mode() == split.mouse_mode())) {
        std::abort();
    }
    if (whole.pending() > 8192 + 2 || whole.titles().depth() > 4096) std::abort();
    return 0;
}

// Fuzzes the byte-stream tap as it watches the engine's parse: any output a
// program can write, split into reads anywhere. Neither may crash or grow
// without bound, and the tap's findings must not depend on where the reads end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/term/stream/tap/tap.h"
#include "ui/base/log.h"
#include "vt/term.h"

namespace {

using nuvoterminal::term::pty::PtyEvent;
using nuvoterminal::term::tap::Tap;

// A coarse fingerprint of an event; enough to notice a finding that appears or vanishes.
std::size_t kind(const PtyEvent& e) { return e.index(); }

struct Watched {
    explicit Watched(std::vector<std::size_t>& events)
        : tap(std::make_shared<Tap>(
              [&events](PtyEvent e) {
                  // Mouse modes are reported per read, so split reads may report more steps.
                  if (e.index() != 2) events.push_back(kind(e));
                  return true;
              },
              1)),
          term(vt::TermSize{40, 8}, vt::Options{}, nullptr) {
        term.set_observer(tap);
    }
    std::shared_ptr<Tap> tap;
    vt::Term term;
};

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
    Watched whole(whole_events);
    Watched split(split_events);
    whole.term.advance(in);
    for (std::size_t at = 0; at < in.size(); at += step) split.term.advance(in.substr(at, step));

    if (whole_events != split_events || !(whole.tap->mouse_mode() == split.tap->mouse_mode())) std::abort();
    if (!whole.term.check().empty() || !split.term.check().empty()) std::abort();
    return 0;
}

// Any byte stream, fed in pieces to an emulator of any size with a resize in
// the middle, leaves every invariant of the engine intact; selections over
// the result extract without fault, and the listener's reply makers run. An
// observer watches the parse and answers are kept for the loop (bounded), as
// in a session.
//
// Layout of the input: byte 0 and 1 choose the first size, byte 2 where the
// stream is split, byte 3 the size after the resize; the rest is the stream.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "vt/event.h"
#include "vt/observer.h"
#include "vt/term.h"

namespace {

class ReplyingListener : public vt::EventListener {
public:
    void send_event(vt::Event event) override {
        if (auto* color = std::get_if<vt::events::ColorRequest>(&event)) {
            sink_ += color->reply(vt::Rgb{1, 2, 3});
        } else if (auto* size = std::get_if<vt::events::TextAreaSizeRequest>(&event)) {
            sink_ += size->reply(vt::WindowSize{24, 80, 8, 16});
        } else if (auto* load = std::get_if<vt::events::ClipboardLoad>(&event)) {
            sink_ += load->reply("clip");
        }
        // Fences go with the event: the next answers are kept again.
        sink_.clear();
    }

private:
    std::string sink_;
};

// Asks for an owner's answer now and then, as the tap does for its queries.
class Watching : public vt::Observer {
public:
    bool osc(std::string_view data, vt::OscEnd) override { return !data.empty() && data.back() == '?'; }
    void title(const std::string&) override {}
    void mouse_modes(vt::ModeSet) override {}
    void reset() override {}
    void parsed() override {}
};

void require_intact(const vt::Term& term) {
    const std::string broken = term.check();
    if (!broken.empty()) {
        std::fprintf(stderr, "broken invariant: %s\n", broken.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const vt::TermSize first{1u + data[0] % 100u, 1u + data[1] % 40u};
    const vt::TermSize second{1u + data[3] % 100u, 1u + (data[3] / 3u) % 40u};
    const std::span<const uint8_t> stream(data + 4, size - 4);
    const std::size_t split = stream.empty() ? 0 : (stream.size() * data[2]) / 255u;

    vt::Options options;
    options.scrollback_lines = 64;  // enough to exercise the ring, small enough to stay fast
    vt::Term term(first, options, std::make_shared<ReplyingListener>());
    term.set_observer(std::make_shared<Watching>());
    term.keep_answers((data[2] & 1) != 0);

    term.advance(stream.first(split));
    require_intact(term);
    term.resize(second);
    require_intact(term);
    term.advance(stream.subspan(split));
    require_intact(term);
    std::size_t dropped = 0;
    if (term.take_answers(dropped).size() > vt::Term::kMaxKeptAnswers) std::abort();

    term.start_selection(vt::SelectionType::Simple, vt::Point{term.topmost_line(), vt::Column{0}}, vt::Side::Left);
    term.update_selection(vt::Point{term.bottommost_line(), vt::Column{term.columns() - 1}}, vt::Side::Right);
    [[maybe_unused]] const auto text = term.selection_text();
    term.scroll_display(vt::Scroll::top());
    require_intact(term);
    return 0;
}

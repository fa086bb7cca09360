#include "src/term/stream/tap/modes.h"

namespace nuvoterminal::term::tap::modes {

void Modes::apply(const vt::Params& params, bool set) {
    using mouse::Format;
    using mouse::Tracking;
    for (std::size_t i = 0; i < params.size(); ++i) {
        switch (params[i]) {
            case 9: mode_.tracking = set ? Tracking::X10 : Tracking::Off; break;
            case 1000: mode_.tracking = set ? Tracking::Normal : Tracking::Off; break;
            case 1002: mode_.tracking = set ? Tracking::Button : Tracking::Off; break;
            case 1003: mode_.tracking = set ? Tracking::Any : Tracking::Off; break;
            case 1005: mode_.format = set ? Format::Utf8 : Format::X10; break;
            case 1006: mode_.format = set ? Format::Sgr : Format::X10; break;
            default: break;
        }
    }
}

}  // namespace nuvoterminal::term::tap::modes

#pragma once
// The parser's handler: forwards parser events to the emulator's operations.

#include "vt/term.h"

namespace vt {

struct Dispatch {
    Term& t;
    void print_ascii(const uint8_t* p, std::size_t n) { t.print_ascii(p, n); }
    void print(char32_t c) { t.print(c); }
    void execute(uint8_t c) { t.execute(c); }
    void esc_dispatch(uint32_t key) { t.esc_dispatch(key); }
    void csi_dispatch(const Params& ps, uint32_t key) { t.csi_dispatch(ps, key); }
    void osc_dispatch(std::string_view s, OscEnd end) { t.osc_dispatch(s, end); }
};

static_assert(ParserHandler<Dispatch>);

}  // namespace vt

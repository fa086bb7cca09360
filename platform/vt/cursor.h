#pragma once
// The write cursor: position, the attributes new characters get, the pending
// wrap and the character sets.

#include <cstdint>

#include "vt/cell.h"
#include "vt/charset.h"

namespace vt {

struct Cursor {
    int32_t line = 0;
    uint32_t col = 0;
    // Colours and attribute flags of newly written cells (`ch` unused).
    Cell tmpl;
    // Underline colour, hyperlink and prompt region of newly written cells.
    CellExtra tmpl_extra;
    // The last character went into the last column; the next one wraps first.
    bool input_needs_wrap = false;
    Charsets charsets;

    bool has_extra() const {
        return tmpl_extra.underline_color.has_value() || tmpl_extra.hyperlink != nullptr ||
               tmpl_extra.region.kind != PromptRegion::Kind::None;
    }
};

// DECSC / DECRC state, one per screen.
struct SavedCursor {
    Cursor cursor;
    bool origin = false;
};

}  // namespace vt

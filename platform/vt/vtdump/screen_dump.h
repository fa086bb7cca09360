#pragma once
// Plain-text dumps of an emulator's lines, the form other emulators' screens
// are captured in for comparison: one text line per grid line, trailing
// blanks trimmed, the second cell of a wide character skipped, zero-width
// characters after their base.

#include <cstdint>
#include <string>

#include "vt/term.h"

namespace vt::dump {

// The text of one line (screen or scrollback).
std::string line_text(const Term& term, Line line);

// Lines from `first` to `last`, each followed by '\n'.
std::string lines(const Term& term, Line first, Line last);

// The visible screen (display offset 0).
std::string screen(const Term& term);

// Scrollback then screen.
std::string scrollback_and_screen(const Term& term);

// For each run of cells on `line` whose looks differ from a blank default
// cell, one line "  <first>-<last> <attributes>", columns counted from 0.
std::string line_attributes(const Term& term, Line line);

// A colour as the dumps write it: a name ("red", "foreground"), an index
// ("idx:196") or "#rrggbb".
std::string color_name(Color color);

}  // namespace vt::dump

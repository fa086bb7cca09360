#pragma once
// Two start-up hooks that keyboards on macOS need (held keys repeat; key-ups
// with Command reach the focused view). Linux keyboards already behave so: both
// succeed and do nothing.
#include "ui/base/error.h"

namespace nuvoterminal::term::mac {

void repeat_held_keys();
ui::Result<void> deliver_command_key_ups();

}  // namespace nuvoterminal::term::mac

/*
 * Meets both start-up calls with empty bodies and immediate success.
 */
#include "src/term/view/mac.h"

namespace nuvoterminal::term::mac {

void repeat_held_keys() {}

ui::Result<void> deliver_command_key_ups() { return {}; }

}  // namespace nuvoterminal::term::mac

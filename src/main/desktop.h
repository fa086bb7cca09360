#pragma once
// The desktop's services as the program uses them: system notifications over
// D-Bus (shown, withdrawn, pressed) and opening a web address or a file with
// the desktop's handler, both on the GLib thread. The entry point hands them to
// start-up; tests build the same on a private bus.
#include <memory>

#include "src/services/services.h"
#include "ui/base/dispatcher.h"
#include "ui/desktop/gio_thread.h"

namespace nuvoterminal::main {

services::Desktop desktop_services(std::shared_ptr<ui::desktop::GioThread> gio,
                                   std::shared_ptr<ui::Dispatcher> ui_thread);

}  // namespace nuvoterminal::main

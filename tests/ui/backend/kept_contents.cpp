/*
 * Sets a window's backing store attribute over a short-lived connection of its own.
 */
#include "ui/backend/kept_contents.h"

#include <X11/Xlib.h>

namespace ui::test {

bool keep_contents(unsigned long window) {
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XSetWindowAttributes attributes{};
    attributes.backing_store = Always;
    XChangeWindowAttributes(display, window, CWBackingStore, &attributes);
    // Waits until the server has processed the request.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace ui::test

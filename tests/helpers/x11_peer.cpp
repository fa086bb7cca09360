// Does to the program that owns a selection what any other X client may:
//
//   nuvo_x11_peer destroy-owner SELECTION   destroys the owner's window
//   nuvo_x11_peer ask-into-owner SELECTION  asks for the selection as
//                                           UTF8_STRING, naming the owner's own
//                                           window as the place for the text
//
// It prints the owner's window and leaves at once; the end-to-end tests look
// at what the program does next. Exit status 1: no display, or no owner.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "destroy-owner") != 0 && std::strcmp(argv[1], "ask-into-owner") != 0)) {
        std::fputs("usage: nuvo_x11_peer destroy-owner|ask-into-owner SELECTION\n", stderr);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fputs("nuvo_x11_peer: the display cannot be opened\n", stderr);
        return 1;
    }
    const Atom selection = XInternAtom(d, argv[2], False);
    const Window owner = XGetSelectionOwner(d, selection);
    if (owner == None) {
        std::fprintf(stderr, "nuvo_x11_peer: %s has no owner\n", argv[2]);
        XCloseDisplay(d);
        return 1;
    }
    if (std::strcmp(argv[1], "destroy-owner") == 0)
        XDestroyWindow(d, owner);
    else
        XConvertSelection(d, selection, XInternAtom(d, "UTF8_STRING", False), XInternAtom(d, "NUVO_PEER", False), owner,
                          CurrentTime);
    XSync(d, False);
    std::printf("0x%lx\n", owner);
    XCloseDisplay(d);
    return 0;
}

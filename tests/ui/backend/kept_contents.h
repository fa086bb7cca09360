#pragma once
// Test windows share one display with the windows of other test processes,
// which open at the same corner; a part of a window that another covers has
// no contents on the server, so reading its pixels back reads black. A window
// that asks the server to keep its contents (backing store) reads back what
// it drew wherever it stands.

namespace ui::test {

// Asks the server to keep `window`'s contents; false when no display opens.
bool keep_contents(unsigned long window);

}  // namespace ui::test

#pragma once
// The process-wide SIGCHLD handler: every SIGCHLD writes one byte to each
// registered descriptor, so each session's read loop wakes and asks its own
// child, without waiting, whether it has ended.

namespace nuvoterminal::term::unix::sigchld {

// Registers a non-blocking descriptor; returns its slot, or -1 when every slot is taken.
int add(int fd);
// Unregisters a slot returned by add.
void remove(int slot);

}  // namespace nuvoterminal::term::unix::sigchld

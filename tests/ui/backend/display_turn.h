#pragma once
// Tests that change what the whole display shows every client (the compositor
// selection, the root window's properties) take turns with other test
// processes on that display: an exclusive lock on a file named after it, held
// while the object lives.

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include <string>

#include "common/unique_fd.h"

namespace ui::test {

class DisplayTurn {
public:
    explicit DisplayTurn(std::string display) {
        for (char& c : display)
            if (c == '/' || c == ':') c = '_';
        fd_.reset(::open(("/tmp/nuvo-desktop-test" + display + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600));
        if (fd_)
            while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {}
    }
    DisplayTurn(const DisplayTurn&) = delete;
    DisplayTurn& operator=(const DisplayTurn&) = delete;

private:
    common::UniqueFd fd_;
};

}  // namespace ui::test

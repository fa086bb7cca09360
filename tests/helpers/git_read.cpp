// Reads the Git status of the folder it is given, as the Git panel does, and
// says what it found: the tests start it on a repository where git waits for
// good, kill it, and look for what it left behind.
#include <cstdio>

#include "src/git/status.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: nuvo_git_read FOLDER\n", stderr);
        return 2;
    }
    auto read = nuvoterminal::git::repo(argv[1]);
    if (!read) {
        std::fprintf(stderr, "%s\n", read.error().alternate().c_str());
        return 1;
    }
    std::puts(*read ? "a repository" : "no repository");
    return 0;
}

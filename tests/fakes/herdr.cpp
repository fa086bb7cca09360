// A stand-in for a herdr client: a program that tests copy to a file named
// "herdr" and start with the arguments, environment and folder that discovery
// reads. It says "ready" once running, then writes back what it reads (so a
// test can make it print escape sequences) until its input ends.
#include <unistd.h>

int main() {
    (void)!::write(STDOUT_FILENO, "ready\n", 6);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return 0;
        (void)!::write(STDOUT_FILENO, buffer, static_cast<size_t>(n));
    }
}

// A stand-in for a herdr client: a program that tests copy to a file named
// "herdr" and start with the arguments, environment and folder that discovery
// reads. It says "ready" once running and lives until its input ends.
#include <unistd.h>

int main() {
    (void)!::write(STDOUT_FILENO, "ready\n", 6);
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
}

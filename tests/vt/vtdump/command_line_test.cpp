// The vtdump program as a user runs it: options, exit status, where text goes.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vt {
namespace {

struct Ran {
    int status = -1;
    std::string out;
};

// Runs vtdump with `args` (shell words), standard input empty; standard error
// goes to /dev/null so only standard output is captured.
Ran vtdump(const std::string& args) {
    const std::string command = std::string(NUVO_VTDUMP_BINARY) + " " + args + " </dev/null 2>/dev/null";
    Ran r;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

TEST(VtdumpCommandLine, HelpGoesToStandardOutputAndSucceeds) {
    for (const char* flag : {"--help", "-h", "-c 40 --help"}) {
        SCOPED_TRACE(flag);
        const Ran r = vtdump(flag);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.starts_with("usage: vtdump")) << r.out;
    }
}

TEST(VtdumpCommandLine, UnknownOptionsAndBadCountsAreRefused) {
    for (const char* args : {"--nonsense", "-c 0", "-c", "-l many", "a b"}) {
        SCOPED_TRACE(args);
        const Ran r = vtdump(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace vt

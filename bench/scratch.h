#pragma once
// What benchmarks that need files stand on: a scratch folder that goes with
// everything in it, shell steps that must succeed, and an identity for the
// commits they make.

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "ui/desktop/process.h"

namespace bench {

// A new folder under the temporary folder, named from `pattern` (ending in
// XXXXXX), removed with what it holds when the value goes. A benchmark cannot
// go on without it: one that cannot be made ends the run, saying why, rather
// than leaving the benchmark a folder it did not make.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& pattern) {
        std::string name = (std::filesystem::temp_directory_path() / pattern).string();
        if (!::mkdtemp(name.data())) {
            std::fprintf(stderr, "bench: cannot make a scratch folder %s: %s\n", name.c_str(), std::strerror(errno));
            std::abort();
        }
        path_ = name;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

// Runs `script` with sh in `folder`; a benchmark cannot go on when it fails.
inline void sh(const std::string& script, const std::filesystem::path& folder) {
    ui::desktop::ChildRun run;
    run.program = "sh";
    run.arguments = {"-c", script};
    run.folder = folder.string();
    auto r = ui::desktop::run_child(run);
    if (!r || !r->status.success()) std::abort();
}

// Commits made here need no configuration of the machine's.
inline void git_identity() {
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_AUTHOR_NAME", "Bench", 1);
    ::setenv("GIT_AUTHOR_EMAIL", "bench@example.org", 1);
    ::setenv("GIT_COMMITTER_NAME", "Bench", 1);
    ::setenv("GIT_COMMITTER_EMAIL", "bench@example.org", 1);
}

}  // namespace bench

// Replays the seeds of every libFuzzer target (fuzz/*.cpp) through its entry
// point, without libFuzzer. The entry points are linked into this one program
// under names of their own (the build renames each LLVMFuzzerTestOneInput),
// so a target that no longer compiles against the code it fuzzes fails the
// build, and one that crashes, aborts or trips a sanitizer on its seeds fails
// here.
//
//   nuvo_fuzz_replay SEEDS [TARGET=FOLDER...]
//
// SEEDS holds one folder of seed files per target, named after it; each
// TARGET=FOLDER adds the files of FOLDER to that target's seeds. Every seed
// is given whole and cut in half, and every target gets an empty input too.
// A target without seeds, or a seed folder without its target, is a failure:
// a new target has to come with seeds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets.h"

namespace {

namespace fs = std::filesystem;

// Runs `target` over `bytes` from a buffer of exactly their size, as libFuzzer
// does, so that the sanitizers catch a read past the end.
void feed(const nuvo_fuzz::Target& target, std::span<const uint8_t> bytes) {
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    target.run(copy.get(), bytes.size());
}

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The files of `folder` (not its subfolders), in name order so runs repeat.
std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nuvo_fuzz_replay SEEDS [TARGET=FOLDER...]\n");
        return 2;
    }
    std::map<std::string, std::vector<fs::path>> seeds;
    int faults = 0;
    const fs::path root = argv[1];
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error))
        if (entry.is_directory()) seeds[entry.path().filename().string()] = files_in(entry.path());
    if (error) {
        std::fprintf(stderr, "fuzz replay: cannot read %s: %s\n", root.c_str(), error.message().c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq == std::string_view::npos) {
            std::fprintf(stderr, "fuzz replay: %s is not TARGET=FOLDER\n", argv[i]);
            return 2;
        }
        const std::vector<fs::path> more = files_in(fs::path(arg.substr(eq + 1)));
        if (more.empty()) {
            std::fprintf(stderr, "fuzz replay: no seed files in %s\n", argv[i]);
            ++faults;
        }
        auto& list = seeds[std::string(arg.substr(0, eq))];
        list.insert(list.end(), more.begin(), more.end());
    }

    for (const nuvo_fuzz::Target& target : nuvo_fuzz::targets()) {
        const auto found = seeds.find(target.name);
        if (found == seeds.end() || found->second.empty()) {
            std::fprintf(stderr, "fuzz replay: %s has no seeds (add them to %s/%s)\n", target.name, root.c_str(),
                         target.name);
            ++faults;
            continue;
        }
        std::size_t inputs = 1;
        feed(target, {});
        for (const fs::path& seed : found->second) {
            const std::vector<uint8_t> bytes = read_file(seed);
            feed(target, bytes);
            feed(target, std::span<const uint8_t>(bytes).first(bytes.size() / 2));
            inputs += 2;
        }
        std::printf("fuzz replay: %s: %zu inputs from %zu seed files\n", target.name, inputs, found->second.size());
        seeds.erase(found);
    }
    for (const auto& [name, files] : seeds) {
        std::fprintf(stderr, "fuzz replay: seeds for %s, which is no fuzz target\n", name.c_str());
        ++faults;
    }
    return faults == 0 ? 0 : 1;
}

// Feeds arbitrary bytes to the reader of git's NUL-separated log. Every
// accepted commit's texts come from the input, so together they cannot be
// longer than it once decoded (each byte becomes at most three).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/git/actions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto commits = nuvoterminal::git::parse_log("/fuzz", bytes);
    if (!commits) return 0;
    std::size_t total = 0;
    for (const auto& c : *commits) {
        total += c.hash.size() + c.subject.size() + c.author.size() + c.date.size();
        for (const auto& p : c.parents) total += p.size();
        for (const auto& r : c.refs) total += r.size();
    }
    if (total > 3 * size) __builtin_trap();
    return 0;
}

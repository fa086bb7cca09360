// Feeds arbitrary bytes to the reader of git's porcelain status. It may reject
// them, never crash, hang or grow without bound; what it accepts must hold
// records whose codes `mark` either decides or rejects.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/git/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto status = nuvoterminal::git::parse(bytes);
    if (!status) return 0;
    for (const auto& r : status->records) {
        if (r.path.empty() || r.path.size() > size) __builtin_trap();
        (void)nuvoterminal::git::mark(r.path, r.x, r.y);
    }
    return 0;
}

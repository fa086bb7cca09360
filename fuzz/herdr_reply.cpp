// Feeds arbitrary bytes to herdr's reply reader, and, split at NUL bytes as
// /proc holds them, to the client rules. Neither may crash, hang or keep more
// than its caps allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/term/herdr/herdr.h"
#include "src/term/herdr/unix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace herdr = nuvoterminal::term::herdr;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (auto outcome = herdr::read(bytes)) {
        if (outcome->records.size() > herdr::kMaxAgents) std::abort();
        for (const auto& [id, record] : outcome->records) {
            if (id.size() > 6 + herdr::kMaxPaneId) std::abort();
            if (record.app && record.app->size() > herdr::kMaxApp) std::abort();
            if (record.title && record.title->size() > herdr::kMaxTitle) std::abort();
            if (record.msg && record.msg->size() > herdr::kMaxMessage) std::abort();
        }
        if (outcome->folder && !outcome->folder->is_absolute()) std::abort();
    }

    // The first half as the arguments, the rest as the environment.
    const auto half = bytes.size() / 2;
    auto block = herdr::unix::split(bytes.substr(0, half), bytes.substr(half));
    (void)herdr::follows(block.args, block.env);
    return 0;
}

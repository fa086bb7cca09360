// Feeds two arbitrary texts (the input split at its first NUL) to the kit's
// text diff with a context from the first byte. The records must rebuild both
// texts line for line, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "components/git/diff/diff.h"

namespace {

std::vector<std::string> bare_lines(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl == std::string_view::npos ? text.size() : nl + 1);
        text.remove_prefix(line.size());
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        out.emplace_back(line);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nuvo_component::git::diff;
    if (size < 1) return 0;
    const std::size_t context = data[0] % 8;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string_view old_text = rest.substr(0, nul);
    const std::string_view new_text = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    std::vector<std::string> old_seen, new_seen;
    for (const auto& s : diff(old_text, new_text, context)) {
        for (const auto& l : lines_of(s)) {
            if (l.kind != LineKind::Added) old_seen.push_back(l.text);
            if (l.kind != LineKind::Removed) new_seen.push_back(l.text);
        }
    }
    if (old_seen != bare_lines(old_text) || new_seen != bare_lines(new_text)) __builtin_trap();
    return 0;
}

// Feeds arbitrary bytes to the release feed's reader and to the version
// reader. Neither may crash or hang; a release that reads keeps its two texts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/updates/updates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace updates = nuvoterminal::updates;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto release = updates::release(bytes)) {
        if (release->tag_name.size() + release->html_url.size() > size) std::abort();
        (void)updates::version(release->tag_name);
    }
    if (auto v = updates::version(bytes)) {
        // A version that reads has exactly two dots once its "v"s are gone.
        const auto rest = updates::bare(bytes);
        if (std::count(rest.begin(), rest.end(), '.') != 2) std::abort();
    }
    return 0;
}

/*
 * Looks files up by binary search in a path-sorted table and lists paths by a linear prefix scan
 * of the parallel path table.
 */
#include "components/assets/bundle.h"

#include <algorithm>

namespace nuvo_component::assets {

std::optional<EmbeddedFile> Bundle::get(std::string_view path) const {
    std::string key(path);
    std::replace(key.begin(), key.end(), '\\', '/');
    // std::string_view compares through char_traits<char>, which orders bytes
    // as unsigned char: the table's byte-wise order.
    auto it = std::lower_bound(files_.begin(), files_.end(), std::string_view(key),
                               [](const EmbeddedFile& f, std::string_view k) { return f.path < k; });
    // The search stops at the first path not below the key, which may be another file, so equality
    // decides the match.
    if (it == files_.end() || it->path != key) return std::nullopt;
    return *it;
}

std::vector<std::string> Bundle::list(std::string_view prefix) const {
    std::vector<std::string> out;
    for (std::string_view p : paths_) {
        if (p.starts_with(prefix)) out.emplace_back(p);
    }
    return out;
}

}  // namespace nuvo_component::assets

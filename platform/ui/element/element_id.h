#pragma once
// Element ids: a name ("close-session"), an integer (a row index) or a child id
// made of a parent id and a name or integer (("find", 12), ("tree", "rows")).
// Ids are compared by value; within a window an id is scoped by the ids of its
// ancestors, so the same name can repeat in different subtrees. The scoped form,
// GlobalElementId, keys hitboxes, element state and focus between frames.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace ui {

class ElementId {
public:
    ElementId(const char* name) : ElementId(std::string_view(name)) {}         // NOLINT: ids convert from text
    ElementId(std::string_view name);                                          // NOLINT
    ElementId(const std::string& name) : ElementId(std::string_view(name)) {}  // NOLINT
    ElementId(int64_t number);                                                 // NOLINT
    ElementId(int number) : ElementId(static_cast<int64_t>(number)) {}         // NOLINT
    ElementId(uint64_t number) : ElementId(static_cast<int64_t>(number)) {}    // NOLINT
    // A child id: `parent` with a name or number under it.
    ElementId(const ElementId& parent, const ElementId& child);

    uint64_t hash() const { return hash_; }
    // "close-session", "12", "(find, 12)".
    std::string debug_string() const;

    friend bool operator==(const ElementId& a, const ElementId& b);

    struct Node;  // opaque; shared between copies and child ids

private:
    std::shared_ptr<const Node> node_;
    uint64_t hash_ = 0;
};

// An id scoped by the ids of its ancestors: the hash of the whole path.
struct GlobalElementId {
    uint64_t value = 0;
    friend auto operator<=>(const GlobalElementId&, const GlobalElementId&) = default;
};

inline uint64_t mix_hash(uint64_t seed, uint64_t v) {
    // 64-bit mix (splitmix finaliser) so neighbouring ids spread.
    uint64_t x = seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

}  // namespace ui

template <>
struct std::hash<ui::GlobalElementId> {
    size_t operator()(ui::GlobalElementId id) const noexcept { return id.value; }
};

template <>
struct fmt::formatter<ui::ElementId> : fmt::formatter<std::string> {
    auto format(const ui::ElementId& id, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(id.debug_string(), ctx);
    }
};

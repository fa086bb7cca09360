/*
 * Builds ids as immutable nodes shared between copies and child ids, with the hash fixed at
 * construction. Equality compares hashes first and walks the nodes only when they agree.
 */
#include "ui/element/element_id.h"

#include <functional>
#include <variant>

namespace ui {

// A set parent marks a pair, and child is then set too; the pair's value is ignored.
struct ElementId::Node {
    std::variant<std::string, int64_t> value;
    std::shared_ptr<const Node> parent;
    std::shared_ptr<const Node> child;  // set for a child id: parent + child
};

namespace {
uint64_t hash_name(std::string_view s) { return mix_hash(0x6e616d65, std::hash<std::string_view>()(s)); }
uint64_t hash_number(int64_t n) { return mix_hash(0x6e756d62, static_cast<uint64_t>(n)); }
}  // namespace

ElementId::ElementId(std::string_view name)
    : node_(std::make_shared<Node>(Node{std::string(name), nullptr, nullptr})), hash_(hash_name(name)) {}

ElementId::ElementId(int64_t number)
    : node_(std::make_shared<Node>(Node{number, nullptr, nullptr})), hash_(hash_number(number)) {}

ElementId::ElementId(const ElementId& parent, const ElementId& child)
    : node_(std::make_shared<Node>(Node{int64_t{0}, parent.node_, child.node_})),
      hash_(mix_hash(parent.hash_, child.hash_)) {}

namespace {
std::string debug(const std::shared_ptr<const ElementId::Node>& n);
}

std::string ElementId::debug_string() const { return debug(node_); }

namespace {
std::string debug(const std::shared_ptr<const ElementId::Node>& n) {
    // The pair of "find" and 12 prints as "(find, 12)".
    if (n->parent) return "(" + debug(n->parent) + ", " + debug(n->child) + ")";
    if (auto* s = std::get_if<std::string>(&n->value)) return *s;
    return std::to_string(std::get<int64_t>(n->value));
}

bool same(const std::shared_ptr<const ElementId::Node>& a, const std::shared_ptr<const ElementId::Node>& b) {
    if (a == b) return true;
    // A pair never equals a plain id. Past this check both sides have the same shape, so b's links
    // can be followed.
    if (bool(a->parent) != bool(b->parent)) return false;
    if (a->parent) return same(a->parent, b->parent) && same(a->child, b->child);
    // The variant also compares the kind held: the name "12" differs from the number 12.
    return a->value == b->value;
}
}  // namespace

bool operator==(const ElementId& a, const ElementId& b) { return a.hash_ == b.hash_ && same(a.node_, b.node_); }

}  // namespace ui

/*
 * Parses key contexts and predicates, and evaluates predicates against a context stack. A
 * recursive descent parser, with one method for each precedence level, turns predicate text into a
 * tree of immutable nodes; a ContextPredicate holds the root by shared pointer, so copies share
 * the tree. That tree gives the answer for a stack, the deepest cut where it holds, and the
 * canonical text that equality compares. The parser's limits also bound evaluation, which recurses
 * over the same nodes.
 */
#include "ui/keys/key_context.h"

#include <variant>

#include "common/utf8.h"
#include "ui/base/fatal.h"

namespace ui {

namespace {

// Shared by context and predicate parsing, so a name that parses in one can be written in the
// other. Bytes outside ASCII are rejected.
bool is_ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

// ---- KeyContext --------------------------------------------------------------

Result<KeyContext> KeyContext::parse(std::string_view text) {
    KeyContext out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (common::utf8::is_ascii_space(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && is_ident_char(text[j])) ++j;
        // No progress means the byte is neither white space nor part of a name; without this check
        // the loop would never advance.
        if (j == i) return fail("unexpected \"{}\" in key context \"{}\"", text[i], text);
        out.add(std::string(text.substr(i, j - i)));
        i = j;
    }
    return out;
}

KeyContext KeyContext::parse_builtin(std::string_view text) {
    auto parsed = parse(text);
    if (!parsed) fatal(fmt::format("bad key context \"{}\": {}", text, parsed.error().message()));
    return std::move(*parsed);
}

// Keeps the first occurrence of a name, so "A B A" gives A, B. Order still counts for operator==,
// which compares the lists: "A B" and "B A" differ. Characters are checked in parse, not here.
void KeyContext::add(std::string identifier) {
    if (!contains(identifier)) identifiers_.push_back(std::move(identifier));
}

bool KeyContext::contains(std::string_view identifier) const {
    for (const auto& id : identifiers_) {
        if (id == identifier) return true;
    }
    return false;
}

// ---- ContextPredicate --------------------------------------------------------

struct ContextPredicate::Node {
    enum class Kind { Identifier, Not, And, Or, Child };
    Kind kind;
    std::string identifier;
    std::shared_ptr<const Node> left;   // operand of Not; parent of Child
    std::shared_ptr<const Node> right;  // child of Child

    bool eval(std::span<const KeyContext> stack) const {
        switch (kind) {
            // Only the innermost context is looked at; outer ones are reached through ">". On an
            // empty stack an identifier is false, so its negation is true.
            case Kind::Identifier: return !stack.empty() && stack.back().contains(identifier);
            case Kind::Not: return !left->eval(stack);
            case Kind::And: return left->eval(stack) && right->eval(stack);
            case Kind::Or: return left->eval(stack) || right->eval(stack);
            case Kind::Child:
                if (!right->eval(stack)) return false;
                // Tries the cuts from size - 1 down to 1, leaving out the full stack so that the
                // parent lies strictly further out. For a stack of 3 these are 2 and 1; for 0 or 1
                // entries the body never runs.
                for (std::size_t cut = stack.size(); cut-- > 1;) {
                    if (left->eval(stack.first(cut))) return true;
                }
                return false;
        }
        return false;
    }

    // How tightly the parser binds each kind, loosest first.
    int binding() const {
        // The order of these numbers must match the order in which parse_child, parse_or,
        // parse_and and parse_not call each other, or text() puts parentheses in the wrong places.
        switch (kind) {
            case Kind::Child: return 0;
            case Kind::Or: return 1;
            case Kind::And: return 2;
            case Kind::Not: return 3;
            case Kind::Identifier: return 4;
        }
        return 4;
    }

    // Parentheses only where the parser needs them: around an operand that
    // binds looser than its operator, and around a right operand of the same
    // operator (the operators group to the left). Any text of this predicate
    // holds at least these, so the text parses back within the parser's
    // bounds, and two predicates have the same text only when they are the same.
    std::string text() const {
        switch (kind) {
            case Kind::Identifier: return identifier;
            case Kind::Not: return "!" + left->operand_text(left->binding() < binding());
            case Kind::And:
            case Kind::Or:
            case Kind::Child: {
                const char* op = kind == Kind::And ? " && " : kind == Kind::Or ? " || " : " > ";
                // The left test is "<" and the right one "<=" because of left grouping: (a && b)
                // && c prints as "a && b && c", while a && (b && c) keeps its parentheses.
                return left->operand_text(left->binding() < binding()) + op +
                       right->operand_text(right->binding() <= binding());
            }
        }
        return {};
    }
    std::string operand_text(bool parenthesised) const { return parenthesised ? "(" + text() + ")" : text(); }
};

namespace {

using Node = ContextPredicate::Node;
using NodePtr = std::shared_ptr<const Node>;

// Recursive descent. Nesting, size and the number of ">" are bounded: each ">"
// tries every outer cut of the stack, so evaluation grows as the stack depth to
// the power of the number of ">"s; a few are all any real binding needs.
class PredicateParser {
public:
    explicit PredicateParser(std::string_view text) : text_(text) {}

    Result<NodePtr> parse() {
        auto node = parse_child();
        if (!node) return node;
        skip_blanks();
        // An operator no level accepts ends up here. In "a & b" the name is read, none of the
        // operators match, and the error names "&" at byte 2.
        if (pos_ < text_.size()) return fail("unexpected \"{}\" at {}", text_[pos_], pos_);
        return node;
    }

private:
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxNodes = 128;
    static constexpr int kMaxChildren = 4;

    // Makes operator nodes and charges them to the limits; identifiers are charged in
    // parse_primary. So "a && b" costs 3 nodes. The counters cover the whole text and never go
    // down.
    Result<NodePtr> make(Node::Kind kind, NodePtr l, NodePtr r = nullptr) {
        if (++nodes_ > kMaxNodes) return fail("key context predicate is too long");
        if (kind == Node::Kind::Child && ++children_ > kMaxChildren) {
            return fail("key context predicate has more than {} \">\"", kMaxChildren);
        }
        return NodePtr(std::make_shared<const Node>(Node{kind, {}, std::move(l), std::move(r)}));
    }

    void skip_blanks() {
        while (pos_ < text_.size() && common::utf8::is_ascii_space(text_[pos_])) ++pos_;
    }
    // Blanks are skipped even when the operator does not match, which is harmless since they only
    // separate tokens. On a mismatch the position stays at the next token for the caller to try
    // another operator.
    bool eat(std::string_view op) {
        skip_blanks();
        if (text_.substr(pos_, op.size()) == op) {
            pos_ += op.size();
            return true;
        }
        return false;
    }

    Result<NodePtr> parse_child() {
        auto left = parse_or();
        if (!left) return left;
        NodePtr node = *left;
        // Looping rather than recursing groups to the left: "A > B > C" becomes (A > B) > C, so C
        // is tested on the full stack and A > B on an outer cut.
        while (eat(">")) {
            auto right = parse_or();
            if (!right) return right;
            auto made = make(Node::Kind::Child, node, *right);
            if (!made) return made;
            node = *made;
        }
        return node;
    }
    Result<NodePtr> parse_or() {
        auto left = parse_and();
        if (!left) return left;
        NodePtr node = *left;
        while (eat("||")) {
            auto right = parse_and();
            if (!right) return right;
            auto made = make(Node::Kind::Or, node, *right);
            if (!made) return made;
            node = *made;
        }
        return node;
    }
    Result<NodePtr> parse_and() {
        auto left = parse_not();
        if (!left) return left;
        NodePtr node = *left;
        while (eat("&&")) {
            auto right = parse_not();
            if (!right) return right;
            auto made = make(Node::Kind::And, node, *right);
            if (!made) return made;
            node = *made;
        }
        return node;
    }
    // Binds only the operand right after it: "!a && b" means (!a) && b. Each "!" recurses, so a
    // run of them counts against the same depth limit as parentheses.
    Result<NodePtr> parse_not() {
        if (eat("!")) {
            if (++depth_ > kMaxDepth) return fail("key context predicate nests too deeply");
            auto operand = parse_not();
            // Restored before the error check, so depth_ measures current nesting and not the
            // number of "!" seen.
            --depth_;
            if (!operand) return operand;
            return make(Node::Kind::Not, *operand);
        }
        return parse_primary();
    }
    Result<NodePtr> parse_primary() {
        skip_blanks();
        // An empty or blank predicate fails here, as does a trailing operator such as "a &&".
        if (pos_ >= text_.size()) return fail("expected a context name at the end");
        if (text_[pos_] == '(') {
            ++pos_;
            if (++depth_ > kMaxDepth) return fail("key context predicate nests too deeply");
            // Starts again at the loosest level, so any operator may stand inside. The group makes
            // no node of its own; its shape lives on in the tree, and text() adds back the
            // parentheses it needs.
            auto inner = parse_child();
            --depth_;
            if (!inner) return inner;
            if (!eat(")")) return fail("\"(\" is not closed");
            return inner;
        }
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_ident_char(text_[pos_])) ++pos_;
        if (pos_ == start) return fail("expected a context name at {}, found \"{}\"", start, text_[start]);
        if (++nodes_ > kMaxNodes) return fail("key context predicate is too long");
        // The name is copied, so the tree does not depend on the parsed text staying alive.
        return NodePtr(std::make_shared<const Node>(
            Node{Node::Kind::Identifier, std::string(text_.substr(start, pos_ - start)), nullptr, nullptr}));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    int nodes_ = 0;
    int children_ = 0;
};

}  // namespace

Result<ContextPredicate> ContextPredicate::parse(std::string_view text) {
    auto root = PredicateParser(text).parse();
    if (!root) return fail(root.error().context(fmt::format("bad key context predicate \"{}\"", text)));
    return ContextPredicate(std::move(*root));
}

ContextPredicate ContextPredicate::parse_builtin(std::string_view text) {
    auto parsed = parse(text);
    if (!parsed) fatal(parsed.error().alternate());
    return std::move(*parsed);
}

bool ContextPredicate::eval(std::span<const KeyContext> stack) const { return root_->eval(stack); }

// Tries the longest cut first, so the first hit is the deepest. With the stack Workspace, Editor,
// the predicate "Workspace" fails at cut 2, where Editor is innermost, and holds at cut 1, giving
// 1. The empty cut is never tried, so an empty stack gives 0 even for "!A".
std::size_t ContextPredicate::depth(std::span<const KeyContext> stack) const {
    for (std::size_t cut = stack.size(); cut > 0; --cut) {
        if (root_->eval(stack.first(cut))) return cut;
    }
    return 0;
}

std::string ContextPredicate::to_string() const { return root_->text(); }

}  // namespace ui

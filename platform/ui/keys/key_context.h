#pragma once
// Key contexts and the predicates that bindings are scoped by.
//
// An element may declare a key context: one or more identifiers ("Terminal",
// "Workspace"). The focused element's path gives a context stack, outermost
// first. A predicate is evaluated against a stack:
//   A        the innermost context of the stack has identifier A
//   !A       A does not hold
//   A && B   both hold;  A || B  either holds
//   A > B    B holds, and A holds for the stack cut at some outer level, so B
//            lies inside A ("MarkdownDocument > NuvoInput")
//   ( ... )  grouping
// Precedence, loosest first: ">", "||", "&&", "!". Identifiers are letters,
// digits, "_" and "-".

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base/error.h"

namespace ui {

class KeyContext {
public:
    KeyContext() = default;
    // Identifiers separated by white space; an empty text gives an empty context.
    static Result<KeyContext> parse(std::string_view text);
    // For built-in contexts: a malformed one stops the program.
    static KeyContext parse_builtin(std::string_view text);

    void add(std::string identifier);
    bool contains(std::string_view identifier) const;
    bool empty() const { return identifiers_.empty(); }
    const std::vector<std::string>& identifiers() const { return identifiers_; }

    friend bool operator==(const KeyContext&, const KeyContext&) = default;

private:
    std::vector<std::string> identifiers_;
};

class ContextPredicate {
public:
    static Result<ContextPredicate> parse(std::string_view text);
    // For built-in predicates: a malformed one stops the program.
    static ContextPredicate parse_builtin(std::string_view text);

    // Whether the predicate holds for `stack` (outermost first).
    bool eval(std::span<const KeyContext> stack) const;
    // The deepest cut of `stack` (1..size) for which the predicate holds, or 0
    // when it holds for none. Bindings found deeper take precedence.
    std::size_t depth(std::span<const KeyContext> stack) const;

    // A canonical text; two predicates with the same text are the same.
    std::string to_string() const;
    friend bool operator==(const ContextPredicate& a, const ContextPredicate& b) {
        return a.to_string() == b.to_string();
    }

    struct Node;

private:
    explicit ContextPredicate(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
    std::shared_ptr<const Node> root_;
};

}  // namespace ui

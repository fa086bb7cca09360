/*
 * Colours a piece of code: the text is lexed into tokens, each token gets a role, and the role
 * picks one colour from the palette. The overload taking an App just looks up the active theme's
 * syntax colours and passes them on.
 */
#include "components/forms/highlight.h"

#include "components/theme/theme.h"

namespace nuvo_component::forms::code {

ui::Hsla colour_of(Role role, const theme::palette::Syntax& s) {
    switch (role) {
        case Role::Comment: return s.comment;
        case Role::String: return s.string;
        case Role::Number: return s.number;
        case Role::Punctuation: return s.punctuation;
        case Role::Operator: return s.operator_;
        case Role::Keyword: return s.keyword;
        case Role::Constant: return s.constant;
        case Role::Function: return s.function;
        case Role::TypeName: return s.type_name;
        case Role::Plain: return s.plain;
    }
    // Reached when `role` holds a value that is none of the cases above; it is then drawn as plain
    // text.
    return s.plain;
}

std::vector<ui::HighlightRange> code_highlights_with(std::string_view text, const syntax::Language& language,
                                                     const theme::palette::Syntax& syntax) {
    const std::vector<Token> tokens = lex_with(text, language);
    const std::vector<Role> roles = roles_of(text, tokens, language);
    std::vector<ui::HighlightRange> out;
    out.reserve(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Roles are read by token index, so `roles_of` must give at least one role per token, in
        // token order.
        out.push_back({tokens[i].start, tokens[i].end, {.color = colour_of(roles[i], syntax)}});
    }
    return out;
}

std::vector<ui::HighlightRange> code_highlights_with(std::string_view text, const syntax::Language& language,
                                                     const ui::App& app) {
    return code_highlights_with(text, language, theme::ActiveTheme::theme(app).palette.syntax);
}

}  // namespace nuvo_component::forms::code

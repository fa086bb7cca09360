/*
 * Declares five action types that carry no data, each with its full name in kName. documents.cpp
 * registers them and binds their keys: undo, redo and paste to the document itself, indent and
 * outdent to a text field inside it.
 */
#pragma once
// Markdown-document actions ("markdown_document::Undo" and the rest). Inert
// here: no view declares the context "MarkdownDocument".

#include <string_view>

#include "ui/keys/action.h"

namespace nuvo_component::documents::document::visual {

struct Undo : ::ui::ActionBase<Undo> {
    static constexpr std::string_view kName = "markdown_document::Undo";
};
struct Redo : ::ui::ActionBase<Redo> {
    static constexpr std::string_view kName = "markdown_document::Redo";
};
struct Paste : ::ui::ActionBase<Paste> {
    static constexpr std::string_view kName = "markdown_document::Paste";
};
struct Indent : ::ui::ActionBase<Indent> {
    static constexpr std::string_view kName = "markdown_document::Indent";
};
struct Outdent : ::ui::ActionBase<Outdent> {
    static constexpr std::string_view kName = "markdown_document::Outdent";
};

}  // namespace nuvo_component::documents::document::visual

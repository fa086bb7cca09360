#pragma once
// The editing keys the text field and the code editor share. Both bind the same
// keystrokes to the same edits, each in its own key context and to its own
// action types; here are those keystrokes once, in groups, so the two key maps
// cannot drift apart. Each key map adds the groups, and its own keys between
// them, in the order its table fixes.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "ui/keys/keymap.h"

namespace nuvo_component::forms::text::editing_keys {

// What a shared keystroke does, in either context.
enum class Edit : uint8_t {
    Left,
    Right,
    Up,
    Down,
    SelectLeft,
    SelectRight,
    SelectUp,
    SelectDown,
    WordLeft,
    WordRight,
    SelectWordLeft,
    SelectWordRight,
    LineStart,
    LineEnd,
    SelectLineStart,
    SelectLineEnd,
    Backspace,
    Delete,
    DeleteWordLeft,
    SelectAll,
    Copy,
    Cut,
    Undo,
    Redo,
    Paste,
};

struct Key {
    // "{}" stands for the word modifier (actions::kWordModifier).
    std::string_view keystroke;
    Edit edit;
};

// Moving and selecting by character, line, word and line end.
inline constexpr Key kMotion[] = {
    {"left", Edit::Left},
    {"right", Edit::Right},
    {"up", Edit::Up},
    {"down", Edit::Down},
    {"shift-left", Edit::SelectLeft},
    {"shift-right", Edit::SelectRight},
    {"shift-up", Edit::SelectUp},
    {"shift-down", Edit::SelectDown},
    {"{}-left", Edit::WordLeft},
    {"{}-right", Edit::WordRight},
    {"{}-shift-left", Edit::SelectWordLeft},
    {"{}-shift-right", Edit::SelectWordRight},
    {"home", Edit::LineStart},
    {"end", Edit::LineEnd},
    {"shift-home", Edit::SelectLineStart},
    {"shift-end", Edit::SelectLineEnd},
};
inline constexpr Key kBackspace[] = {{"backspace", Edit::Backspace}};
inline constexpr Key kDeletion[] = {{"delete", Edit::Delete}, {"{}-backspace", Edit::DeleteWordLeft}};
inline constexpr Key kSelectAllAndCopy[] = {
    {"secondary-a", Edit::SelectAll},
    {"secondary-c", Edit::Copy},
    {"secondary-x", Edit::Cut},
};
inline constexpr Key kHistory[] = {{"secondary-z", Edit::Undo}, {"secondary-shift-z", Edit::Redo}};
inline constexpr Key kPaste[] = {{"secondary-v", Edit::Paste}};
// The Command-key forms of the line ends.
inline constexpr Key kCommandLineEnds[] = {
    {"cmd-left", Edit::LineStart},
    {"cmd-right", Edit::LineEnd},
    {"cmd-shift-left", Edit::SelectLineStart},
    {"cmd-shift-right", Edit::SelectLineEnd},
};

// A context's action for each edit.
using ActionFor = std::shared_ptr<const ui::Action> (*)(Edit);

// Appends the bindings of `keys` in `context`, in their order; a keystroke that
// does not parse stops the program, as every built-in binding does.
void add(std::vector<ui::KeyBinding>& out, std::span<const Key> keys, std::string_view context, ActionFor action);

}  // namespace nuvo_component::forms::text::editing_keys

#pragma once
// The kit's terminal-input actions. A terminal surface that declares the key
// context "NuvoTerminal" gets these bindings; what each action does is the
// surface's own business.

#include <span>
#include <string_view>

#include "ui/keys/action.h"

namespace nuvo_component::terminal::input {

struct Copy : ui::ActionBase<Copy> {
    static constexpr std::string_view kName = "nuvo_terminal::Copy";
};
struct Paste : ui::ActionBase<Paste> {
    static constexpr std::string_view kName = "nuvo_terminal::Paste";
};
struct Find : ui::ActionBase<Find> {
    static constexpr std::string_view kName = "nuvo_terminal::Find";
};
struct Clear : ui::ActionBase<Clear> {
    static constexpr std::string_view kName = "nuvo_terminal::Clear";
};
struct PageUp : ui::ActionBase<PageUp> {
    static constexpr std::string_view kName = "nuvo_terminal::PageUp";
};
struct PageDown : ui::ActionBase<PageDown> {
    static constexpr std::string_view kName = "nuvo_terminal::PageDown";
};
struct SendTab : ui::ActionBase<SendTab> {
    static constexpr std::string_view kName = "nuvo_terminal::SendTab";
};
struct SendBackTab : ui::ActionBase<SendBackTab> {
    static constexpr std::string_view kName = "nuvo_terminal::SendBackTab";
};

inline constexpr std::string_view kContext = "NuvoTerminal";

struct Binding {
    std::string_view keystroke;
    std::string_view action;  // registered name
};

// The eight bindings of "NuvoTerminal", for the kit's start-up to bind.
std::span<const Binding> bindings();

}  // namespace nuvo_component::terminal::input

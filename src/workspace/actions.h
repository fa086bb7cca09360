#pragma once
// The workspace's eight actions. Seven carry nothing; SelectSession carries the
// place to show and is made only by code (its key bindings), never from a key
// map's JSON.
#include <cstddef>
#include <string_view>

#include "ui/keys/action.h"

namespace nuvoterminal {

struct NewSession : ui::ActionBase<NewSession> {
    static constexpr std::string_view kName = "nuvoterminal::NewSession";
};
struct CloseSession : ui::ActionBase<CloseSession> {
    static constexpr std::string_view kName = "nuvoterminal::CloseSession";
};
struct NextSession : ui::ActionBase<NextSession> {
    static constexpr std::string_view kName = "nuvoterminal::NextSession";
};
struct PreviousSession : ui::ActionBase<PreviousSession> {
    static constexpr std::string_view kName = "nuvoterminal::PreviousSession";
};
struct LastSession : ui::ActionBase<LastSession> {
    static constexpr std::string_view kName = "nuvoterminal::LastSession";
};
struct SelectSession : ui::ActionBase<SelectSession> {
    static constexpr std::string_view kName = "nuvoterminal::SelectSession";
    static constexpr std::string_view kDocumentation =
        "Shows the session at this place, from 0; past the last one, the key goes on to the program.";

    explicit SelectSession(std::size_t place) : index(place) {}
    friend bool operator==(const SelectSession&, const SelectSession&) = default;

    std::size_t index = 0;
};
struct ToggleSessions : ui::ActionBase<ToggleSessions> {
    static constexpr std::string_view kName = "nuvoterminal::ToggleSessions";
};
struct TogglePanel : ui::ActionBase<TogglePanel> {
    static constexpr std::string_view kName = "nuvoterminal::TogglePanel";
};

}  // namespace nuvoterminal

/*
 * Reduces the sessions' looks to one mood and gives moods and acts their names for the log. Each
 * look present is mapped by its type, and the highest-ranked result wins.
 */
#include <algorithm>
#include <type_traits>
#include <variant>

#include "src/pet/look.h"

namespace nuvoterminal::pet::look {

std::string_view name(Mood mood) {
    switch (mood) {
        case Mood::Calm: return "Calm";
        case Mood::Done: return "Done";
        case Mood::Working: return "Working";
        case Mood::Error: return "Error";
        case Mood::Waiting: return "Waiting";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new one is left out.
    return "Calm";
}

std::string_view name(Act act) {
    switch (act) {
        case Act::Calm: return "Calm";
        case Act::Doze: return "Doze";
        case Act::Cheer: return "Cheer";
        case Act::Work: return "Work";
        case Act::Wait: return "Wait";
        case Act::Fret: return "Fret";
        case Act::Wink: return "Wink";
    }
    return "Calm";
}

namespace {

// The branches are chosen by type at compile time. A look type without a branch would make the
// lambda return void for it, and the visit would not compile.
Mood of(const sessions::SessionLook& look) {
    return std::visit(
        [](const auto& l) {
            using L = std::decay_t<decltype(l)>;
            if constexpr (std::is_same_v<L, sessions::looks::Working>) return Mood::Working;
            if constexpr (std::is_same_v<L, sessions::looks::Waiting>) return Mood::Waiting;
            if constexpr (std::is_same_v<L, sessions::looks::Error>) return Mood::Error;
            if constexpr (std::is_same_v<L, sessions::looks::Done>) return Mood::Done;
            if constexpr (std::is_same_v<L, sessions::looks::Idle>) return Mood::Calm;
        },
        look);
}

}  // namespace

Mood mood(std::span<const std::optional<sessions::SessionLook>> looks) {
    Mood out = Mood::Calm;
    // `std::max` compares the enumerators' declared order, so reordering Mood changes the outcome.
    // Done, none, Working goes Calm, Done, Done, Working.
    for (const auto& look : looks)
        if (look) out = std::max(out, of(*look));
    return out;
}

}  // namespace nuvoterminal::pet::look

#pragma once
// The release check's state, shown by the settings window, and what start-up
// and a pressed system notification need of it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "ui/app/error.h"

namespace ui {
class App;
}

namespace nuvoterminal::updates {

inline constexpr const char* kTarget = "nuvoterminal::updates";
inline constexpr std::string_view kVersion = "0.1.7";
// The identifier of the update notice among the system's notifications.
inline constexpr std::string_view kNoticeId = "nuvoterminal-update";

struct Unchecked {};
struct Checking {};
struct Latest {};
struct Newer {
    std::string version;  // the release's tag without its leading "v"s
    std::string page;
};
struct Failed {
    std::string message;  // the failure in its alternate form
};

// The application global; only the UI thread changes it.
struct Updates {
    std::variant<Unchecked, Checking, Latest, Newer, Failed> state;
};

// The state's debug form: the variant's name; `Newer` goes on with its fields
// in braces and `Failed` with its message in parentheses, strings quoted.
std::string debug(const Updates& updates);

// A version: three numbers compared in order.
using Version = std::array<uint64_t, 3>;
// Every leading "v" removed, then three dot-separated unsigned decimal numbers.
ui::Result<Version> version(std::string_view text);

// Sets the state to `Unchecked`. Called once at start-up, after the settings load.
void start(ui::App& cx);

// Whether `id` names the update notice; when it does and a newer release is
// known, its page opens with the system's handler.
bool pressed(std::string_view id, ui::App& cx);

}  // namespace nuvoterminal::updates

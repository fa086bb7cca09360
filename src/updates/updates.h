#pragma once
// The release check's state, shown by the settings window, and what start-up
// and a pressed system notification need of it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "ui/base/error.h"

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
    std::string message;  // the failure in its alternate form, as the log has it
    std::string said;     // what the settings window tells people; empty: the message
};

// The application global; only the UI thread changes it.
struct Updates {
    std::variant<Unchecked, Checking, Latest, Newer, Failed> state;
};

// The state's debug form: the variant's name; `Newer` goes on with its fields
// in braces and `Failed` with its message in parentheses, strings quoted.
std::string debug(const Updates& updates);

// A release's tag without its leading "v"s: the version as the notice shows it.
std::string_view bare(std::string_view tag);

// A version: three numbers compared in order.
using Version = std::array<uint64_t, 3>;
// Every leading "v" removed, then three dot-separated unsigned decimal numbers.
ui::Result<Version> version(std::string_view text);

// The release feed's address, fixed when the program is built.
extern const std::string_view kFeed;

// The latest release as the feed describes it.
struct Release {
    std::string tag_name;
    std::string html_url;
    friend bool operator==(const Release&, const Release&) = default;
};

// One JSON object holding at least `tag_name` and `html_url`, both strings,
// each once; other members are passed over; nothing may follow it.
ui::Result<Release> release(std::string_view json);

// The longest release page taken; real ones are well under 100 bytes.
inline constexpr std::size_t kMaxPage = 2048;
// A tag longer than this is no version: leading zeros or "v"s could otherwise
// carry a feed's megabytes into the notice and the log.
inline constexpr std::size_t kMaxTag = 64;

// Whether `address` may go to the system's opener as the release's page: at
// most kMaxPage bytes, each printable ASCII (no control character, space or
// bidirectional mark can make it read as another), "https://", then a host
// of letters, digits, "-" and "." with an optional port, ending at "/", "?",
// "#" or the end. Nothing may stand before the host: user information
// ("https://good@evil") makes it read as one host and open another.
ui::Result<void> page_address(std::string_view address);

// Sets the state to `Unchecked` and starts the daily loop, which checks once
// right away and then every 86400 s while the setting `check_updates` is on.
// Called once at start-up, after the settings load.
void start(ui::App& cx);

// Starts one check unless one is under way. The daily loop checks with
// `notify`, so a newer release is announced by a notification; the settings
// window's checks only show the outcome.
void check(bool notify, ui::App& cx);

// Whether `id` names the update notice; when it does and a newer release is
// known, its page opens with the system's handler (as one argument, never
// through a shell).
bool pressed(std::string_view id, ui::App& cx);

}  // namespace nuvoterminal::updates

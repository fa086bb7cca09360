#pragma once
// What may become a session's folder, whoever names it: the program through
// OSC 7, or the herdr server it runs. The folder reaches log lines, the
// panels and the start of the next session, so a name no real folder needs
// (a line feed, an escape) is refused wherever it comes from.
#include <cstdint>
#include <optional>
#include <string_view>

namespace nuvoterminal::term::folder {

enum class Refusal : uint8_t {
    NotUtf8,  // the bytes are not UTF-8
    Control,  // a C0, DEL or C1 character
};

// Why `path` cannot be a session's folder; none when it can.
std::optional<Refusal> refusal(std::string_view path);

// The refusal as the end of a sentence about the folder: "is not UTF-8".
std::string_view worded(Refusal refusal);

}  // namespace nuvoterminal::term::folder

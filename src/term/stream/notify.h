#pragma once
// Notification requests programs send: OSC 9 (a text; "9;4" reports progress),
// OSC 777 in the rxvt "notify" form, and OSC 99 (metadata, chunked and base64
// payloads, close, liveness and capability queries).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "ui/base/log.h"

namespace nuvoterminal::term::notify {

struct Notice {
    std::optional<std::string> id;
    std::string title;
    std::string body;
    bool focus = true;    // pressing the notice focuses the session
    bool report = false;  // pressing it is reported back to the program
    bool close = false;   // the program wants to hear when the notice closes
    std::optional<uint32_t> expire;
    friend bool operator==(const Notice&, const Notice&) = default;
};

struct Progress {
    enum class Kind : uint8_t { Remove, Set, Error, Indeterminate, Pause };
    Kind kind = Kind::Remove;
    std::optional<uint8_t> percent;  // 0..100; Set, Error and Pause only
    friend bool operator==(const Progress&, const Progress&) = default;
};

// One request, by variant: Show a notice, Close / Alive / Query with an OSC 99 id, or Progress.
struct Show {
    Notice notice;
    friend bool operator==(const Show&, const Show&) = default;
};
struct Close {
    std::string id;
    friend bool operator==(const Close&, const Close&) = default;
};
struct Alive {
    std::string id;
    friend bool operator==(const Alive&, const Alive&) = default;
};
struct Query {
    std::string id;
    friend bool operator==(const Query&, const Query&) = default;
};
using Ask = std::variant<Show, Close, Alive, Query, Progress>;

std::string describe(const Ask& ask);

// The text as a string when it is UTF-8 without control characters; logs and
// gives none otherwise. Refusals are logged as `session`'s program's, here and below.
std::optional<std::string> safe(std::string_view bytes, std::string_view label, ui::log::Session session);

// The text after "9;".
std::optional<Ask> nine(std::string_view text, ui::log::Session session);
// The text after "777;".
std::optional<Ask> rxvt(std::string_view text, ui::log::Session session);

// One OSC 99 text being gathered across chunks.
class Text {
public:
    // Appends a chunk; base64 chunks are decoded a group of four at a time.
    std::optional<std::string> add(std::string_view chunk, bool base64);
    // Decodes what is still pending; returns the failure reason, if any.
    std::optional<std::string> finish();

    const std::string& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size() + pending_.size(); }

private:
    std::optional<std::string> flush();
    std::string bytes_;
    std::string pending_;  // 0 to 3 base64 symbols not yet forming a group
};

// Replies written to programs (ESC ] 99 ... ESC \).
// The answer to a capability query (p=?) with id X.
std::string query_reply(std::string_view id);
// The answer to a liveness query (p=alive) with id X: the ids of the notices still kept.
std::string alive_reply(std::string_view id, std::span<const std::string> alive);
// A pressed notice that asked for report=1.
std::string pressed_reply(std::string_view id);
// A notice that asked to hear when it closes, at the moment it is shown: this
// system does not track closing, so it says so at once ("0" when it has no id).
std::string close_reply(const std::optional<std::string>& id);

class Kitty {
public:
    static constexpr std::size_t kMaxGatherings = 32;
    static constexpr std::size_t kMaxMetadata = 1024;
    static constexpr std::size_t kMaxBase64Payload = 4096;
    static constexpr std::size_t kMaxPlainPayload = 2048;
    static constexpr std::size_t kMaxNotice = 16384;

    // The text after "99;"; refusals are logged.
    std::optional<Ask> read(std::string_view text, ui::log::Session session);

    std::size_t gathering() const { return gatherings_.size(); }

private:
    struct Gathering {
        std::string key;
        std::optional<std::string> id;
        bool focus = true;
        bool report = false;
        bool close = false;
        std::optional<uint32_t> expire;
        Text title;
        Text body;
    };
    struct Refusal {
        std::string reason;
    };
    std::variant<std::optional<Ask>, Refusal> handle(std::string_view text);

    std::vector<Gathering> gatherings_;
};

}  // namespace nuvoterminal::term::notify

template <>
struct fmt::formatter<nuvoterminal::term::notify::Ask> : fmt::formatter<std::string> {
    auto format(const nuvoterminal::term::notify::Ask& a, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(nuvoterminal::term::notify::describe(a), ctx);
    }
};

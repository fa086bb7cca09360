#pragma once
// The agent-status protocol (OSC 7501): programs, coding agents above all, say
// whether they are idle, working, done, blocked or in error. `read` parses one
// sequence; `Records` keeps a session's records on the UI thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "src/term/stream/notify.h"

namespace nuvoterminal::term::status {

enum class State : uint8_t { Idle = 0, Working = 1, Done = 2, Blocked = 3, Error = 4 };
enum class Kind : uint8_t { Permission, Question, Auth };

std::string_view word(State state);
std::string_view word(Kind kind);

struct Record {
    State state = State::Idle;
    std::optional<Kind> kind;         // Blocked only
    std::optional<uint8_t> progress;  // Working and Blocked only, 0..100
    std::optional<std::string> app;
    std::optional<std::string> title;
    std::optional<std::string> msg;
    friend bool operator==(const Record&, const Record&) = default;
};

struct Report {
    std::string id;
    Record record;
    friend bool operator==(const Report&, const Report&) = default;
};
struct Clear {
    std::optional<std::string> id;
    friend bool operator==(const Clear&, const Clear&) = default;
};
struct Query {
    friend bool operator==(const Query&, const Query&) = default;
};
using Status = std::variant<Report, Clear, Query>;

std::string describe(const Status& status);

// The whole sequence, introducer to terminator, may be at most this long.
constexpr std::size_t kMaxSequence = 4096;

// The reply to a query, written to the program.
constexpr std::string_view kQueryReply =
    "\x1b]7501;?:states=idle,working,done,blocked,error:kinds=permission,question,auth\x1b\\";

// The payload after "7501;" and the sequence's total length: the outcome, or why it was refused.
std::expected<Status, std::string> read(std::string_view payload, std::size_t total_length);

// A base64 text field: decoded and checked, or the refusal reason.
std::expected<std::string, std::string> text(std::string_view value, std::string_view name, std::size_t encoded_limit,
                                             std::size_t decoded_limit);

// Whether `id` is a record id: 1 to 8 "/"-joined parts of 1 to 32 bytes of [A-Za-z0-9+-._], at most 128 bytes.
bool valid_id(std::string_view id);

class Records {
public:
    static constexpr std::size_t kMax = 256;

    struct Entry {
        std::string id;
        Record record;
        uint64_t stamp = 0;
    };

    void put(std::string id, Record record);
    void clear(const std::optional<std::string>& id);
    // Replaces the "herdr:" entries by `list`; returns whether anything changed.
    bool herdr(const std::vector<std::pair<std::string, Record>>& list);
    // The app name to show for `id`, looking at its parents when it names none.
    std::optional<std::string> app(std::string_view id) const;
    // The entry the session's row shows.
    const Entry* shown() const;
    // An OSC 9;4 report.
    void progress(const notify::Progress& report);
    // Removes the entries whose state `drop` accepts.
    template <class Pred>
    void remove_if(Pred drop) {
        std::erase_if(entries_, [&](const Entry& e) { return drop(e.record); });
    }
    // Removes the entries `drop` accepts, given the whole entry (id included).
    template <class Pred>
    void remove_entries_if(Pred drop) {
        std::erase_if(entries_, [&](const Entry& e) { return drop(e); });
    }
    // Empties the list and forgets that the program speaks OSC 7501 (full reset).
    void reset();

    bool speaks() const { return speaks_; }
    void set_speaks() { speaks_ = true; }
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
    uint64_t counter_ = 0;
    bool speaks_ = false;
};

}  // namespace nuvoterminal::term::status

template <>
struct fmt::formatter<nuvoterminal::term::status::Status> : fmt::formatter<std::string> {
    auto format(const nuvoterminal::term::status::Status& s, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(nuvoterminal::term::status::describe(s), ctx);
    }
};

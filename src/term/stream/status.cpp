/*
 * Parses OSC 7501 status sequences into a Report, Clear or Query, and words them for logs. read
 * splits the payload into key=value fields, then checks id, state and the optional fields in that
 * order, with valid_id and text doing the stricter checks. Malformed extras are mostly dropped so
 * the rest still counts, while a bad id or state, or a broken title or message, refuses the whole
 * sequence with a reason. Nothing is stored here: the functions keep no state between calls.
 */
#include "src/term/stream/status.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "common/base64.h"
#include "common/escape.h"
#include "common/utf8.h"

namespace nuvoterminal::term::status {
namespace {

constexpr std::size_t kMaxKey = 16;
constexpr std::size_t kMaxApp = 32;
constexpr std::size_t kMaxIdParts = 8;
constexpr std::size_t kMaxIdPart = 32;
constexpr std::size_t kMaxId = 128;

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Returns a view into the same bytes, so it lives no longer than they do.
std::string_view trim(std::string_view s) {
    while (!s.empty() && ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool name_byte(char c) { return alnum(c) || c == '+' || c == '-' || c == '.' || c == '_'; }
// Covers the base64 alphabet with its "=" padding. A colon can't occur in a value, since it
// separates the fields.
bool value_byte(char c) { return alnum(c) || std::string_view("+,-./=_").find(c) != std::string_view::npos; }

// Compares with word, so reading and printing share one spelling; case matters. "clear" is no
// State and is handled in read.
std::optional<State> state_of(std::string_view w) {
    for (auto s : {State::Idle, State::Working, State::Done, State::Blocked, State::Error}) {
        if (word(s) == w) return s;
    }
    return std::nullopt;
}

std::optional<Kind> kind_of(std::string_view w) {
    for (auto k : {Kind::Permission, Kind::Question, Kind::Auth}) {
        if (word(k) == w) return k;
    }
    return std::nullopt;
}

}  // namespace

std::string_view word(State state) {
    // Indexed by the enum's value, so the order must follow State. A new state also needs a place
    // in state_of, in kQueryReply and in the order Records::shown goes through.
    static constexpr std::array<std::string_view, 5> words = {"idle", "working", "done", "blocked", "error"};
    return words[static_cast<std::size_t>(state)];
}

std::string_view word(Kind kind) {
    // In the order of Kind, for the same reason.
    static constexpr std::array<std::string_view, 3> words = {"permission", "question", "auth"};
    return words[static_cast<std::size_t>(kind)];
}

// Title and message are left out of the text; ids are quoted.
std::string describe(const Status& status) {
    struct Visitor {
        std::string operator()(const Report& r) const {
            std::string out = fmt::format("status {} {}", common::quoted(r.id), word(r.record.state));
            if (r.record.kind) out += fmt::format(" ({})", word(*r.record.kind));
            if (r.record.progress) out += fmt::format(" {}%", *r.record.progress);
            if (r.record.app) out += fmt::format(" from {}", *r.record.app);
            return out;
        }
        std::string operator()(const Clear& c) const {
            return c.id ? fmt::format("status clear {}", common::quoted(*c.id)) : std::string("status clear all");
        }
        std::string operator()(const Query&) const { return "status query"; }
    };
    return std::visit(Visitor{}, status);
}

bool valid_id(std::string_view id) {
    if (id.empty() || id.size() > kMaxId) return false;
    std::size_t parts = 0;
    // Running while start <= size gives a trailing slash its own empty part: "a/" comes round once
    // more at 2 and is refused, while "a/b" ends with start at 4.
    for (std::size_t start = 0; start <= id.size();) {
        std::size_t slash = id.find('/', start);
        if (slash == std::string_view::npos) slash = id.size();
        const std::string_view part = id.substr(start, slash - start);
        if (part.empty() || part.size() > kMaxIdPart || !std::all_of(part.begin(), part.end(), name_byte)) return false;
        if (++parts > kMaxIdParts) return false;
        start = slash + 1;
    }
    return true;
}

std::expected<std::string, std::string> text(std::string_view value, std::string_view name, std::size_t encoded_limit,
                                             std::size_t decoded_limit) {
    // Checked before decoding, so an overlong value costs no decoding work.
    if (value.size() > encoded_limit) return std::unexpected(fmt::format("a {} over {} bytes", name, encoded_limit));
    auto decoded = common::base64::decode(value);
    if (!decoded) return std::unexpected(fmt::format("{} is no base64: {}", name, decoded.error()));
    // The encoded limit alone is not exact: 2732 symbols without padding decode to 2049 bytes, one
    // over the 2048 allowed for a message.
    if (decoded->size() > decoded_limit) {
        return std::unexpected(fmt::format("a {} over {} bytes decoded", name, decoded_limit));
    }
    if (!common::utf8::valid(*decoded)) return std::unexpected(fmt::format("{} is not UTF-8", name));
    if (common::utf8::has_control(*decoded)) return std::unexpected(fmt::format("{} holds a control character", name));
    return std::move(*decoded);
}

std::expected<Status, std::string> read(std::string_view payload, std::size_t total_length) {
    if (total_length > kMaxSequence)
        return std::unexpected(fmt::format("{} bytes, over {}", total_length, kMaxSequence));
    // A query is the question mark alone, spaces around it aside; with other fields beside it the
    // payload is read as a report.
    if (trim(payload) == "?") return Query{};

    struct Field {
        std::string_view key;
        std::string_view value;
    };
    // Keys and values are views into payload; what goes into the result is copied or decoded
    // further down.
    std::vector<Field> fields;
    for (std::size_t start = 0; start <= payload.size();) {
        std::size_t colon = payload.find(':', start);
        if (colon == std::string_view::npos) colon = payload.size();
        const std::string_view field = payload.substr(start, colon - start);
        start = colon + 1;
        // Split at the first "=", so "msg=YQ==" keeps its padding in the value.
        const std::size_t eq = field.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(field.substr(0, eq));
        const std::string_view value = trim(field.substr(eq + 1));
        // Fields that don't fit the grammar are skipped, not refused, and an earlier good value of
        // the same key stands.
        if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
        if (!std::all_of(value.begin(), value.end(), value_byte)) continue;
        // An overlong key refuses the sequence, but only once its field has passed the checks
        // above.
        if (key.size() > kMaxKey) return std::unexpected(fmt::format("a key over {} bytes", kMaxKey));
        auto same = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.key == key; });
        if (same != fields.end()) {
            // The last one wins: "state=idle:state=done" reads as done.
            same->value = value;
        } else {
            fields.push_back({key, value});
        }
    }
    auto get = [&](std::string_view key) -> std::optional<std::string_view> {
        for (const auto& f : fields) {
            if (f.key == key) return f.value;
        }
        return std::nullopt;
    };

    std::optional<std::string> id;
    if (auto value = get("id")) {
        // Refused even for a clear: dropping the bad id would turn it into one that clears
        // everything.
        if (!valid_id(*value)) return std::unexpected(fmt::format("id {} is not the spec's", *value));
        id = std::string(*value);
    }
    const auto state_word = get("state");
    if (!state_word) return std::unexpected(std::string("no state"));
    // Comes before state_of, which doesn't know the word. The remaining fields are not looked at,
    // and without an id all records are meant.
    if (*state_word == "clear") return Clear{std::move(id)};
    const auto state = state_of(*state_word);
    if (!state) return std::unexpected(fmt::format("state {} is not the spec's", *state_word));

    Record record{.state = *state};
    if (*state == State::Blocked) {
        // An unknown kind leaves the field empty, and the report still counts as blocked.
        if (auto value = get("kind")) record.kind = kind_of(*value);
    }
    if (*state == State::Working || *state == State::Blocked) {
        if (auto value = get("progress")) {
            uint32_t percent = 0;
            const bool digits = !value->empty() &&
                                std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; });
            auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), percent);
            // The whole value must be digits from 0 to 100: "50" is taken, while "+5", "101" or a
            // number too big for uint32_t leaves progress empty.
            if (digits && ec == std::errc() && end == value->data() + value->size() && percent <= 100) {
                record.progress = static_cast<uint8_t>(percent);
            }
        }
    }
    if (auto value = get("app")) {
        if (value->size() > kMaxApp) return std::unexpected(fmt::format("an app over {} bytes", kMaxApp));
        // Of the value bytes this bars the three that name_byte doesn't allow, so an app name
        // keeps to the alphabet of an id part. Such a name is dropped, an overlong one refuses the
        // report.
        if (value->find_first_of(",/=") == std::string_view::npos) record.app = std::string(*value);
    }
    if (auto value = get("title")) {
        // 256 base64 symbols decode to at most 192 bytes, so the two limits agree here.
        auto t = text(*value, "title", 256, 192);
        if (!t) return std::unexpected(t.error());
        record.title = std::move(*t);
    }
    if (auto value = get("msg")) {
        auto t = text(*value, "msg", 2732, 2048);
        if (!t) return std::unexpected(t.error());
        record.msg = std::move(*t);
    }
    // Without an id the record goes under the empty id, the one Records::app falls back to last
    // and Records::progress writes to.
    return Report{id.value_or(""), std::move(record)};
}

}  // namespace nuvoterminal::term::status

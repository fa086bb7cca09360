/*
 * Turns the texts of OSC 9, 777 and 99 into an Ask, and builds the OSC 99 replies. nine and rxvt
 * each decide from a single text. Kitty is the one with state: a notification may come in several
 * chunks, which it gathers by id until a chunk arrives without d=0. Each gathering has a Text for
 * the title and one for the body, and these decode base64 as it arrives. Input that breaks a rule
 * gives no Ask and a rate-limited warning, while known texts that ask for nothing are passed by
 * quietly.
 */
#include "src/term/stream/notify.h"

#include <algorithm>
#include <charconv>

#include <fmt/ranges.h>

#include "common/base64.h"
#include "common/escape.h"
#include "common/utf8.h"
#include "ui/base/log.h"

namespace nuvoterminal::term::notify {
namespace {

constexpr std::string_view kTarget = "nuvoterminal::term::notify";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

// The caller must have checked that t starts with "4;" and a digit from 0 to 4; the index and the
// cast rely on it.
std::optional<Ask> progress(std::string_view t) {
    const char digit = t[2];
    const auto kind = static_cast<Progress::Kind>(digit - '0');
    Progress p{kind, std::nullopt};
    // What follows the state digit: "4;1;50" leaves ";50" and gives 50 percent, and "4;1;250" is
    // cut to 100. A number too large for 64 bits leaves the percent unset, and a bare "4;1" counts
    // as 0.
    const std::string_view rest = t.substr(3);
    if (rest.size() > 1 && rest[0] == ';' && all_digits(rest.substr(1))) {
        uint64_t value = 0;
        const std::string_view digits = rest.substr(1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc() && end == digits.data() + digits.size()) {
            p.percent = static_cast<uint8_t>(std::min<uint64_t>(value, 100));
        }
    } else if (rest.empty() && kind == Progress::Kind::Set) {
        p.percent = 0;
    }
    return Ask{p};
}

// Tells ConEmu's numbered commands from plain notification text, since both come as OSC 9. The
// tests go by prefix, and the last takes every text that begins with 5. The digit 4 is absent
// because nine handles progress before it asks here.
bool conemu(std::string_view t) {
    if (t.starts_with("1;") || t == "10" || t == "12") return true;
    if (t.size() >= 4 && t.starts_with("10;") && t[3] >= '0' && t[3] <= '3') return true;
    if (t.size() >= 3 && (t.starts_with("12") || t.starts_with("11;"))) return true;
    if (t.size() >= 2 && t[1] == ';' && std::string_view("236789").find(t[0]) != std::string_view::npos) return true;
    return t.starts_with("5");
}

// Ids are written back into replies as they are, so the bytes that divide a reply (colon,
// semicolon, comma, escape) must not pass.
bool id_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '+' || c == '-' || c == '.' ||
           c == '_';
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Takes one leading plus. An empty text, a minus sign, or a value past 4294967295 gives none
// rather than a clamped number.
std::optional<uint32_t> u32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (!all_digits(s)) return std::nullopt;
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::string describe(const Ask& ask) {
    struct Visitor {
        std::string operator()(const Show& s) const {
            return fmt::format(
                "notification {} {}{}", s.notice.id ? common::quoted(*s.notice.id) : std::string("without id"),
                common::quoted(s.notice.title),
                s.notice.body.empty() ? std::string() : fmt::format(" {}", common::quoted(s.notice.body)));
        }
        std::string operator()(const Close& c) const {
            return fmt::format("close notification {}", common::quoted(c.id));
        }
        std::string operator()(const Alive& a) const { return fmt::format("liveness query {}", common::quoted(a.id)); }
        std::string operator()(const Query& q) const {
            return fmt::format("capability query {}", common::quoted(q.id));
        }
        std::string operator()(const Progress& p) const {
            // Indexed by the kind's value, which progress makes from the digits 0 to 4, so the
            // words must stay in that order.
            static constexpr std::string_view names[] = {"remove", "set", "error", "indeterminate", "pause"};
            std::string out = fmt::format("progress {}", names[static_cast<int>(p.kind)]);
            if (p.percent) out += fmt::format(" {}%", *p.percent);
            return out;
        }
    };
    return std::visit(Visitor{}, ask);
}

// Tells the program which OSC 99 features it may use, so the list must change together with the
// keys and payload kinds that Kitty::handle reads.
std::string query_reply(std::string_view id) {
    return fmt::format("\x1b]99;i={}:p=?;a=focus,report:o=invisible:p=title,body,close,?,alive:w=1\x1b\\", id);
}

// Ids cannot hold a comma, as id_byte refuses it, so the joined list splits cleanly. With no live
// notices the payload is empty.
std::string alive_reply(std::string_view id, std::span<const std::string> alive) {
    return fmt::format("\x1b]99;i={}:p=alive;{}\x1b\\", id, fmt::join(alive, ","));
}

std::string pressed_reply(std::string_view id) { return fmt::format("\x1b]99;i={};\x1b\\", id); }

// As in the other replies, "0" stands for a notification that came without an id.
std::string close_reply(const std::optional<std::string>& id) {
    return fmt::format("\x1b]99;i={}:p=close;untracked\x1b\\", id.value_or("0"));
}

// Refuses the whole text instead of cutting out the bad bytes. Empty input passes and comes back
// as an empty string, so callers test for emptiness themselves. The label only names the source in
// the log.
std::optional<std::string> safe(std::string_view bytes, std::string_view label, ui::log::Session session) {
    if (!common::utf8::valid(bytes)) {
        ui::log::limited::warn(kTarget, session, "pty: {} text is not UTF-8", label);
        return std::nullopt;
    }
    if (common::utf8::has_control(bytes)) {
        ui::log::limited::warn(kTarget, session, "pty: {} text holds a control character", label);
        return std::nullopt;
    }
    return std::string(bytes);
}

// The order matters: progress is picked out first, then ConEmu's other commands, and whatever
// remains is the notification's title. So "4;2" is progress, while "4;9" has no such state and is
// shown as text.
std::optional<Ask> nine(std::string_view t, ui::log::Session session) {
    if (t.size() >= 3 && t.starts_with("4;") && t[2] >= '0' && t[2] <= '4') return progress(t);
    if (conemu(t)) {
        ui::log::debug(kTarget, "pty: OSC 9;{} is ConEmu's, no notification", common::escaped(t));
        return std::nullopt;
    }
    auto text = safe(t, "OSC 9", session);
    if (!text || text->empty()) return std::nullopt;
    return Ask{Show{Notice{.title = std::move(*text)}}};
}

std::optional<Ask> rxvt(std::string_view t, ui::log::Session session) {
    // "notify;" is seven characters long, so once this test passes the cut at 7 is within the
    // text.
    if (t.size() <= 6 || !t.starts_with("notify;")) {
        ui::log::limited::warn(kTarget, session, "pty: OSC 777;{} is no rxvt notify", common::escaped(t));
        return std::nullopt;
    }
    // Only the first semicolon divides: "notify;Build;done; ok" has the title "Build" and the body
    // "done; ok".
    const std::string_view rest = t.substr(7);
    const std::size_t semi = rest.find(';');
    if (semi == std::string_view::npos) {
        ui::log::limited::warn(kTarget, session, "pty: OSC 777 notify without a title");
        return std::nullopt;
    }
    auto title = safe(rest.substr(0, semi), "OSC 777", session);
    if (!title) return std::nullopt;
    auto body = safe(rest.substr(semi + 1), "OSC 777", session);
    if (!body) return std::nullopt;
    // One of the two may be empty, but not both.
    if (title->empty() && body->empty()) return std::nullopt;
    return Ask{Show{Notice{.title = std::move(*title), .body = std::move(*body)}}};
}

// Decodes the base64 characters left over when no full group of four came. Here and in add, the
// value returned is the reason for a failure, and none means success. After a failure the leftover
// stays in pending_, so the caller must drop this Text.
std::optional<std::string> Text::flush() {
    if (pending_.empty()) return std::nullopt;
    if (auto r = common::base64::decode_into(pending_, bytes_); !r)
        return fmt::format("payload is no base64: {}", r.error());
    pending_.clear();
    return std::nullopt;
}

// A base64 chunk may end inside a group. "SGVsb" decodes "SGVs" to "Hel" and keeps "b"; the next
// chunk "G8=" completes "bG8=" and adds "lo".
std::optional<std::string> Text::add(std::string_view chunk, bool base64) {
    if (base64) {
        pending_ += chunk;
        std::size_t at = 0;
        // Group by group, so that padded groups may follow one another.
        for (; pending_.size() - at >= 4; at += 4) {
            if (auto r = common::base64::decode_into(std::string_view(pending_).substr(at, 4), bytes_); !r) {
                return fmt::format("payload is no base64: {}", r.error());
            }
        }
        // Keeps the tail of at most three characters for the next chunk or for flush.
        pending_.erase(0, at);
        return std::nullopt;
    }
    // A plain chunk must be valid UTF-8 by itself. Decoded base64 is not tested here, because a
    // character may be split between two chunks; handle tests the whole text at the end.
    if (!common::utf8::valid(chunk)) return std::string("payload is not UTF-8");
    if (common::utf8::has_control(chunk)) return std::string("payload holds a control character");
    // Base64 left from earlier chunks comes before this text, so it is decoded first to keep the
    // order of arrival.
    if (auto failure = flush()) return failure;
    bytes_ += chunk;
    return std::nullopt;
}

std::optional<std::string> Text::finish() { return flush(); }

// handle has three outcomes: an Ask, nothing yet or nothing to do, and a refusal. Only the refusal
// is logged as a warning; to the caller the last two look the same.
std::optional<Ask> Kitty::read(std::string_view text, ui::log::Session session) {
    auto outcome = handle(text);
    if (auto* refusal = std::get_if<Refusal>(&outcome)) {
        ui::log::limited::warn(kTarget, session, "pty: OSC 99 dropped: {}", refusal->reason);
        return std::nullopt;
    }
    return std::get<std::optional<Ask>>(std::move(outcome));
}

// Works in stages: split the metadata into items, check the id and the payload's size, answer the
// kinds that need no gathering, then add the chunk to its gathering and, if it is the last one,
// build the notice. Limits are tested before anything is stored.
std::variant<std::optional<Ask>, Kitty::Refusal> Kitty::handle(std::string_view text) {
    const std::size_t semi = text.find(';');
    if (semi == std::string_view::npos) return Refusal{"no payload"};
    const std::string_view metadata = text.substr(0, semi);
    const std::string_view payload = text.substr(semi + 1);
    if (metadata.size() > kMaxMetadata) return Refusal{fmt::format("metadata over {} bytes", kMaxMetadata)};

    // The last item of each key wins.
    std::optional<std::string_view> items[128];
    // Runs once for empty metadata, with an empty item that is skipped. From "i=build:d=0" it
    // keeps "build" under i and "0" under d.
    for (std::size_t start = 0; start <= metadata.size();) {
        std::size_t colon = metadata.find(':', start);
        if (colon == std::string_view::npos) colon = metadata.size();
        const std::string_view item = metadata.substr(start, colon - start);
        // The key must be an ASCII letter, which also keeps the index within the 128 places.
        if (item.size() >= 2 && ascii_letter(item[0]) && item[1] == '=') {
            items[static_cast<unsigned char>(item[0])] = item.substr(2);
        } else if (!item.empty()) {
            ui::log::debug(kTarget, "pty: OSC 99 passes {} by", common::escaped(item));
        }
        start = colon + 1;
    }
    auto item = [&](char key) { return items[static_cast<unsigned char>(key)]; };

    std::optional<std::string> id;
    if (auto value = item('i')) {
        if (!std::all_of(value->begin(), value->end(), id_byte)) {
            return Refusal{fmt::format("id {} holds a byte ids may not", common::escaped(*value))};
        }
        id = std::string(*value);
    }
    const bool base64 = item('e') == std::optional<std::string_view>("1");
    // The limit applies to the payload as sent, before decoding, so base64 has its own.
    const std::size_t limit = base64 ? kMaxBase64Payload : kMaxPlainPayload;
    if (payload.size() > limit) return Refusal{fmt::format("a payload over {} bytes", limit)};

    const std::string_view kind = item('p').value_or("title");
    // Close, alive and query return before any gathering is touched, so they may come between the
    // chunks of a notification. A close without an id names nothing and is passed by.
    if (kind == "close") {
        if (!id) return std::optional<Ask>{};
        return std::optional<Ask>{Close{*id}};
    }
    if (kind == "alive") return std::optional<Ask>{Alive{id.value_or("0")}};
    if (kind == "?") return std::optional<Ask>{Query{id.value_or("0")}};
    if (kind != "title" && kind != "body") {
        ui::log::debug(kTarget, "pty: OSC 99 payload {} passed by", common::escaped(kind));
        return std::optional<Ask>{};
    }

    // Chunks without an id all share one key, so they build one notification at a time.
    const std::string key = id.value_or("");
    auto found = std::find_if(gatherings_.begin(), gatherings_.end(), [&](const Gathering& g) { return g.key == key; });
    if (found == gatherings_.end()) {
        // Gatherings stay until their last chunk or a failure, so this cap bounds what unfinished
        // ones can hold. Those already begun still accept chunks.
        if (gatherings_.size() >= kMaxGatherings) {
            return Refusal{fmt::format("{} notifications gathering already", kMaxGatherings)};
        }
        gatherings_.push_back(Gathering{.key = key, .id = id});
        found = gatherings_.end() - 1;
    }
    // Taken only after the push_back, which may move the elements. An erase ends the reference, so
    // nothing may use g after one.
    Gathering& g = *found;
    Text& target = kind == "title" ? g.title : g.body;
    // One bad chunk drops all that was gathered; a later chunk with the same id starts afresh.
    if (auto failure = target.add(payload, base64)) {
        gatherings_.erase(found);
        return Refusal{std::move(*failure)};
    }
    // Title and body are counted together after each chunk, so many small chunks cannot grow past
    // the limit either.
    if (g.title.size() + g.body.size() > kMaxNotice) {
        gatherings_.erase(found);
        return Refusal{fmt::format("a notification over {} bytes", kMaxNotice)};
    }
    // Words apply from left to right, so "report,-report" ends as no report. What a chunk does not
    // mention keeps its value from earlier chunks.
    if (auto actions = item('a')) {
        for (std::size_t start = 0; start <= actions->size();) {
            std::size_t comma = actions->find(',', start);
            if (comma == std::string_view::npos) comma = actions->size();
            const std::string_view word = actions->substr(start, comma - start);
            if (word == "report") g.report = true;
            if (word == "-report") g.report = false;
            if (word == "focus") g.focus = true;
            if (word == "-focus") g.focus = false;
            start = comma + 1;
        }
    }
    if (auto value = item('c')) g.close = *value == "1";
    // A value that is no number, such as -1, sets no expiry and also clears one given by an
    // earlier chunk.
    if (auto value = item('w')) g.expire = u32(*value);
    // Only d=0 says that more chunks follow; any other value, or no d at all, completes the
    // notification.
    if (item('d') == std::optional<std::string_view>("0")) return std::optional<Ask>{};

    // Moved out before the erase, so the gathering's place is free again even if a check below
    // refuses the notice.
    Gathering done = std::move(g);
    gatherings_.erase(found);
    if (auto failure = done.title.finish()) return Refusal{std::move(*failure)};
    if (auto failure = done.body.finish()) return Refusal{std::move(*failure)};
    if (!common::utf8::valid(done.title.bytes())) return Refusal{"title is not UTF-8"};
    if (!common::utf8::valid(done.body.bytes())) return Refusal{"body is not UTF-8"};
    Notice notice{
        .id = done.id, .focus = done.focus, .report = done.report, .close = done.close, .expire = done.expire};
    // A notice always has a title: when only a body came, it takes the title's place. With
    // neither, nothing is shown.
    if (!done.title.bytes().empty()) {
        notice.title = done.title.bytes();
        notice.body = done.body.bytes();
    } else if (!done.body.bytes().empty()) {
        notice.title = done.body.bytes();
    } else {
        return std::optional<Ask>{};
    }
    return std::optional<Ask>{Show{std::move(notice)}};
}

}  // namespace nuvoterminal::term::notify

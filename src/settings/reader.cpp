// The strict, typed reader of the settings file. nlohmann's SAX parser supplies
// the tokens; this handler knows the record's shape, tracks the key path and
// refuses anything else at the first token that does not fit, so hostile input
// (deep nesting, huge lists) stops early instead of being built in memory.
#include <algorithm>
#include <bitset>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/escape.h"
#include "common/utf8.h"
#include "src/settings/decimal.h"
#include "src/settings/file.h"

namespace nuvoterminal::settings {

namespace {

// An input iterator over the text that remembers how far the parser has read,
// so that every event can be placed at a line and column.
class TrackingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackingIterator() = default;
    TrackingIterator(const char* p, const char** high) : p_(p), high_(high) {}

    reference operator*() const { return *p_; }
    TrackingIterator& operator++() {
        ++p_;
        if (high_ != nullptr && p_ > *high_) *high_ = p_;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator old = *this;
        ++*this;
        return old;
    }
    friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) { return a.p_ == b.p_; }

private:
    const char* p_ = nullptr;
    const char** high_ = nullptr;
};

// The 1-based line and column of the character just before `offset`, the
// last one read; a line feed counts as the end of its own line.
std::string where(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i + 1 < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return fmt::format("line {} column {}", line, offset - line_start);
}

// What a value turned out to be, for "invalid type" messages.
struct Unexpected {
    std::string text;
};

// Floats are shown the way the numbers were read: shortest form, no exponent,
// always with a decimal point.
std::string float_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    std::string s = decimal::shortest(v);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

// The nearest 32-bit float, with values past the largest float becoming
// infinite the way an IEEE conversion does (a plain cast of them is undefined).
float to_f32(double v) {
    if (std::isnan(v)) return NAN;
    const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);  // half an ulp above
    if (std::fabs(v) >= limit) return v < 0 ? -INFINITY : INFINITY;
    if (std::fabs(v) > static_cast<double>(FLT_MAX)) return v < 0 ? -FLT_MAX : FLT_MAX;
    return static_cast<float>(v);
}

std::string one_of(std::span<const std::string_view> words) {
    std::string out = "one of ";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += ", ";
        out += '`';
        out += words[i];
        out += '`';
    }
    return out;
}

template <class E>
std::string enum_words() {
    std::vector<std::string_view> words;
    for (const auto& v : variants<E>()) words.push_back(v.word);
    return one_of(words);
}

enum class Kind : uint8_t { String, OptionalString, Strings, Bool, Float, Unsigned, Cursor, Option, Start, Panel };

struct Slot {
    Kind kind;
    std::string Settings::*string = nullptr;
    std::optional<std::string> Settings::*optional = nullptr;
    std::vector<std::string> Settings::*strings = nullptr;
    bool Settings::*flag = nullptr;
    float Settings::*number = nullptr;
    uint32_t Settings::*count = nullptr;
};

// One slot per key, in record order (the order of kKeys).
const std::array<Slot, 28>& slots() {
    using S = Settings;
    static const std::array<Slot, 28> table = {{
        {Kind::String, &S::shell},
        {Kind::Start},
        {Kind::String, &S::theme},
        {Kind::OptionalString, nullptr, &S::dark_theme},
        {Kind::String, &S::font_family},
        {Kind::Strings, nullptr, nullptr, &S::font_fallbacks},
        {Kind::Float, nullptr, nullptr, nullptr, nullptr, &S::font_size},
        {Kind::Float, nullptr, nullptr, nullptr, nullptr, &S::line_height},
        {Kind::Bool, nullptr, nullptr, nullptr, &S::ligatures},
        {Kind::Cursor},
        {Kind::Bool, nullptr, nullptr, nullptr, &S::cursor_blink},
        {Kind::Float, nullptr, nullptr, nullptr, nullptr, &S::background_opacity},
        {Kind::Bool, nullptr, nullptr, nullptr, &S::background_blur},
        {Kind::Float, nullptr, nullptr, nullptr, nullptr, &S::padding_x},
        {Kind::Float, nullptr, nullptr, nullptr, nullptr, &S::padding_y},
        {Kind::Unsigned, nullptr, nullptr, nullptr, nullptr, nullptr, &S::scrollback},
        {Kind::Option},
        {Kind::Bool, nullptr, nullptr, nullptr, &S::copy_on_select},
        {Kind::Bool, nullptr, nullptr, nullptr, &S::nuvo},
        {Kind::Float, nullptr, nullptr, nullptr, nullptr, &S::nuvo_left},
        {Kind::Bool, nullptr, nullptr, nullptr, &S::check_updates},
        {Kind::Bool, nullptr, nullptr, nullptr, &S::show_sessions},
        {Kind::Bool, nullptr, nullptr, nullptr, &S::show_panel},
        {Kind::Panel},
        {Kind::Float, nullptr, nullptr, nullptr, nullptr, &S::sessions_width},
        {Kind::Float, nullptr, nullptr, nullptr, nullptr, &S::panel_width},
        {Kind::Float, nullptr, nullptr, nullptr, nullptr, &S::window_width},
        {Kind::Float, nullptr, nullptr, nullptr, nullptr, &S::window_height},
    }};
    return table;
}

std::string_view expected(Kind kind) {
    switch (kind) {
        case Kind::String:
        case Kind::OptionalString: return "a string";
        case Kind::Strings: return "a sequence";
        case Kind::Bool: return "a boolean";
        case Kind::Float: return "f32";
        case Kind::Unsigned: return "u32";
        case Kind::Cursor: return "enum CursorStyle";
        case Kind::Option: return "enum OptionAsAlt";
        case Kind::Start: return "enum StartIn";
        case Kind::Panel: return "enum PanelTab";
    }
    return "a value";
}

class Reader : public nlohmann::json_sax<nlohmann::json> {
public:
    Reader(std::string_view text, std::size_t max_depth, const char* const* high)
        : text_(text), max_depth_(max_depth), high_(high) {}

    std::optional<ReadError> error;
    Settings settings;

    bool null() override { return value_null(); }
    bool boolean(bool v) override {
        return scalar(Unexpected{fmt::format("boolean `{}`", v)}, [&](const Slot& s) {
            if (s.kind != Kind::Bool) return false;
            settings.*s.flag = v;
            return true;
        });
    }
    bool number_integer(number_integer_t v) override {
        return scalar_number(Unexpected{fmt::format("integer `{}`", v)}, static_cast<double>(v),
                             v < 0 ? std::nullopt : std::optional<uint64_t>(static_cast<uint64_t>(v)), true);
    }
    bool number_unsigned(number_unsigned_t v) override {
        return scalar_number(Unexpected{fmt::format("integer `{}`", v)}, static_cast<double>(v), v, true);
    }
    bool number_float(number_float_t v, const string_t&) override {
        return scalar_number(Unexpected{fmt::format("floating point `{}`", float_text(v))}, v, std::nullopt, false);
    }
    bool string(string_t& v) override {
        if (state_ == State::InFallbacks) {
            settings.font_fallbacks.push_back(std::move(v));
            ++index_;
            return true;
        }
        Unexpected what{fmt::format("string {}", common::quoted(v))};
        auto slot = current_slot();
        if (!slot) return fail_here(fmt::format("invalid type: {}, expected struct Settings", what.text), ".");
        const Slot& s = slots()[*slot];
        switch (s.kind) {
            case Kind::String: settings.*s.string = std::move(v); return filled();
            case Kind::OptionalString: settings.*s.optional = std::move(v); return filled();
            case Kind::Cursor: return word(v, settings.cursor_style);
            case Kind::Option: return word(v, settings.option_as_alt);
            case Kind::Start: return word(v, settings.start_in);
            case Kind::Panel: return word(v, settings.panel);
            case Kind::Strings:
            case Kind::Bool:
            case Kind::Float:
            case Kind::Unsigned: return wrong_type(what);
        }
        return wrong_type(what);
    }
    bool binary(binary_t&) override { return wrong_type(Unexpected{"byte array"}); }

    bool start_object(std::size_t) override {
        if (!deeper()) return false;
        if (state_ == State::Top) {
            state_ = State::InObject;
            return true;
        }
        return wrong_type(Unexpected{"map"});
    }
    bool key(string_t& k) override {
        std::size_t i = 0;
        while (i < kKeys.size() && kKeys[i] != k) ++i;
        if (i == kKeys.size()) {
            const std::string shown = common::escaped(k);
            return fail_here(fmt::format("unknown field `{}`, expected {}", shown, one_of(kKeys)), shown);
        }
        if (seen_[i]) return fail_here(fmt::format("duplicate field `{}`", k), ".");
        seen_[i] = true;
        slot_ = i;
        state_ = State::AwaitValue;
        return true;
    }
    bool end_object() override {
        --depth_;
        state_ = State::Done;
        return true;
    }
    bool start_array(std::size_t) override {
        if (!deeper()) return false;
        if (state_ == State::Top) {
            state_ = State::InArray;
            slot_ = 0;
            return true;
        }
        if (state_ == State::InFallbacks) return wrong_type(Unexpected{"sequence"});
        auto slot = current_slot();
        if (slot && slots()[*slot].kind == Kind::Strings) {
            settings.font_fallbacks.clear();
            outer_ = state_;
            state_ = State::InFallbacks;
            index_ = 0;
            return true;
        }
        return wrong_type(Unexpected{"sequence"});
    }
    bool end_array() override {
        --depth_;
        if (state_ == State::InFallbacks) {
            state_ = outer_;
            return filled();
        }
        state_ = State::Done;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        std::string message = reader_message(ex.what());
        if (state_ == State::Done) {
            // Only a syntax error can follow a complete record: something that is not white space.
            error = ReadError{"", fmt::format("trailing characters at {}", where(consumed())), true};
            return false;
        }
        // A number too large for any float is known only after the character past it.
        const bool number = message.starts_with("number overflow");
        return fail_at(message, path_here(), number ? token_end(true) : consumed());
    }

private:
    enum class State : uint8_t { Top, InObject, AwaitValue, InArray, InFallbacks, Done };

    std::size_t consumed() const { return static_cast<std::size_t>(*high_ - text_.data()); }

    // The end of the token just read. A number is only known to end when the
    // next character has been read; numbers end in a digit, so anything else
    // is that character.
    std::size_t token_end(bool number) const {
        std::size_t end = consumed();
        if (number && end > 0) {
            const char last = text_[end - 1];
            if (last < '0' || last > '9') --end;
        }
        return end;
    }

    std::string where(std::size_t offset) const { return settings::where(text_, offset); }

    // nlohmann's text without its "[json.exception...] parse error at ...: " prefix;
    // the position is added in this reader's own form.
    static std::string reader_message(std::string_view what) {
        if (!what.empty() && what.front() == '[') {
            const std::size_t close = what.find("] ");
            if (close != std::string_view::npos) what.remove_prefix(close + 2);
        }
        if (what.starts_with("parse error")) {
            const std::size_t colon = what.find(": ");
            if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
        }
        // The parser quotes the last token read, which can be long or broken text.
        constexpr std::size_t kMaxMessage = 200;
        return common::escaped(what, kMaxMessage);
    }

    std::string path_here() const {
        switch (state_) {
            case State::AwaitValue: return std::string(kKeys[slot_]);
            case State::InArray: return slot_ < kKeys.size() ? fmt::format("[{}]", slot_) : ".";
            case State::InFallbacks: return fmt::format("{}[{}]", outer_path(), index_);
            case State::Top:
            case State::InObject:
            case State::Done: return ".";
        }
        return ".";
    }
    std::string outer_path() const {
        return outer_ == State::InArray ? fmt::format("[{}]", slot_) : std::string(kKeys[slot_]);
    }

    bool fail_at(std::string message, std::string path, std::size_t offset) {
        error = ReadError{std::move(path), fmt::format("{} at {}", message, where(offset)), false};
        return false;
    }
    bool fail_here(std::string message, std::string_view path, bool number = false) {
        return fail_at(std::move(message), std::string(path), token_end(number));
    }

    bool deeper() {
        ++depth_;
        if (depth_ > max_depth_) return fail_at("recursion limit exceeded", path_here(), consumed());
        return true;
    }

    // The slot the next value fills, if a value is expected here at all.
    std::optional<std::size_t> current_slot() {
        if (state_ == State::AwaitValue) return slot_;
        if (state_ == State::InArray) {
            if (slot_ >= kKeys.size()) return std::nullopt;
            return slot_;
        }
        return std::nullopt;
    }

    // A value went into its slot: go on to the next key or element.
    bool filled() {
        if (state_ == State::AwaitValue) {
            state_ = State::InObject;
        } else if (state_ == State::InArray) {
            ++slot_;
        }
        return true;
    }

    bool wrong_type(const Unexpected& what, bool number = false) {
        if (state_ == State::InFallbacks) {
            return fail_here(fmt::format("invalid type: {}, expected a string", what.text), path_here(), number);
        }
        if (state_ == State::InArray && slot_ >= kKeys.size()) {
            return fail_here(fmt::format("invalid length {}, expected struct Settings with 28 elements", slot_ + 1),
                             ".", number);
        }
        auto slot = current_slot();
        if (!slot) return fail_here(fmt::format("invalid type: {}, expected struct Settings", what.text), ".", number);
        return fail_here(fmt::format("invalid type: {}, expected {}", what.text, expected(slots()[*slot].kind)),
                         path_here(), number);
    }

    template <class Fill>
    bool scalar(const Unexpected& what, Fill fill, bool number = false) {
        auto slot = state_ == State::InFallbacks ? std::nullopt : current_slot();
        if (slot && fill(slots()[*slot])) return filled();
        return wrong_type(what, number);
    }

    bool scalar_number(const Unexpected& what, double value, std::optional<uint64_t> whole, bool integer) {
        auto slot = state_ == State::InFallbacks ? std::nullopt : current_slot();
        if (slot) {
            const Slot& s = slots()[*slot];
            if (s.kind == Kind::Float) {
                settings.*s.number = to_f32(value);
                return filled();
            }
            if (s.kind == Kind::Unsigned && integer) {
                if (!whole || *whole > UINT32_MAX) {
                    return fail_here(fmt::format("invalid value: {}, expected u32", what.text), path_here(), true);
                }
                settings.*s.count = static_cast<uint32_t>(*whole);
                return filled();
            }
        }
        return wrong_type(what, true);
    }

    bool value_null() {
        auto slot = state_ == State::InFallbacks ? std::nullopt : current_slot();
        if (slot && slots()[*slot].kind == Kind::OptionalString) {
            settings.dark_theme.reset();
            return filled();
        }
        return wrong_type(Unexpected{"null"});
    }

    template <class E>
    bool word(const std::string& w, E& out) {
        for (const auto& v : variants<E>()) {
            if (v.word == w) {
                out = v.value;
                return filled();
            }
        }
        return fail_here(fmt::format("unknown variant `{}`, expected {}", common::escaped(w), enum_words<E>()),
                         path_here());
    }

    std::string_view text_;
    std::size_t max_depth_;
    const char* const* high_;
    State state_ = State::Top;
    State outer_ = State::AwaitValue;
    std::size_t depth_ = 0;
    std::size_t slot_ = 0;
    std::size_t index_ = 0;
    std::bitset<28> seen_;
};

}  // namespace

std::expected<Settings, ReadError> read(std::string_view text, std::size_t max_depth) {
    const char* high = text.data();
    Reader reader(text, max_depth, &high);
    TrackingIterator first(text.data(), &high);
    TrackingIterator last(text.data() + text.size(), nullptr);
    const bool ok = nlohmann::json::sax_parse(first, last, &reader, nlohmann::json::input_format_t::json, true);
    if (reader.error) return std::unexpected(std::move(*reader.error));
    if (!ok) return std::unexpected(ReadError{".", "the settings reader stopped without a reason", false});
    // nlohmann's lexer takes a NUL byte outside a string for the end of the
    // text, so a record followed by a NUL and anything at all parses whole.
    // Inside the record a NUL is already an error; after it, it is text that
    // is not white space.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        return std::unexpected(ReadError{"", fmt::format("trailing characters at {}", where(text, nul + 1)), true});
    }
    return std::move(reader.settings);
}

}  // namespace nuvoterminal::settings

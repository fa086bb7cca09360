/*
 * Reads JSON strictly and hands out typed members whose errors name their place. parse() sends the
 * text through nlohmann's SAX parser into a Builder, which grows the document under `root` and
 * keeps a stack of the open containers with their paths. A callback that returns false ends the
 * parse and leaves its message in `error`. Fields then wraps one object of the finished document,
 * borrowing it, and checks a member's type as it is read.
 */
#include "src/json/reader.h"

#include <vector>

#include <fmt/format.h>

namespace nuvoterminal::json {

namespace {

// Starts with its own space so a caller can append it straight after a field name; the document
// itself adds nothing.
std::string in(const std::string& path) { return path.empty() ? std::string() : fmt::format(" in `{}`", path); }

// Builds the document from nlohmann's SAX events, refusing a key given twice in
// one object (its DOM parser would keep the last silently) and deep nesting.
class Builder final : public nlohmann::json_sax<Json> {
public:
    explicit Builder(std::size_t max_depth) : max_depth_(max_depth) {}

    Json root;
    std::string error;

    bool null() override { return put(Json(nullptr)); }
    bool boolean(bool v) override { return put(Json(v)); }
    bool number_integer(number_integer_t v) override { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
    bool string(string_t& v) override { return put(Json(std::move(v))); }
    bool binary(binary_t&) override { return put(Json(nullptr)); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        // The parser reports a key before its value and only inside an object, so the stack is not
        // empty here. In `{"a":1,"a":2}` the second `a` finds the slot the first value made, and
        // the parse stops.
        if (stack_.back().node->contains(k)) {
            error = fmt::format("duplicate field `{}`{}", k, in(stack_.back().path));
            return false;
        }
        // One name is enough at any depth: add() uses it for the value that follows, before a
        // nested object can bring its own keys.
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        std::string_view what = e.what();
        // nlohmann puts "[json.exception.parse_error.101] " before its message.
        if (auto bracket = what.find("] "); what.starts_with("[json.exception.") && bracket != std::string_view::npos) {
            what.remove_prefix(bracket + 2);
        }
        error = std::string(what);
        return false;
    }

private:
    struct Level {
        // Points into `root`. An array that grows may move its elements, but it grows only while
        // it is the innermost open container, when no deeper level points into it.
        Json* node;
        std::string path;
    };

    // Places `value` in the open container (or as the document) and gives its path.
    Json* add(Json value, std::string& path) {
        if (stack_.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& top = *stack_.back().node;
        const std::string& above = stack_.back().path;
        if (top.is_array()) {
            // The size before the push is the new element's index: the third one in `panes`
            // becomes `panes[2]`.
            path = fmt::format("{}[{}]", above, top.size());
            top.push_back(std::move(value));
            return &top.back();
        }
        path = above.empty() ? key_ : above + "." + key_;
        Json& slot = top[key_];
        slot = std::move(value);
        return &slot;
    }
    bool put(Json value) {
        // Only containers need a path for later, so a scalar's is dropped.
        std::string path;
        add(std::move(value), path);
        return true;
    }
    bool open(Json value) {
        // Counts the containers already open, before this one is placed: with a limit of 2,
        // `[[1]]` passes and the third bracket of `[[[1]]]` is refused.
        if (stack_.size() >= max_depth_) {
            error = fmt::format("its nesting passes {} levels", max_depth_);
            return false;
        }
        std::string path;
        Json* node = add(std::move(value), path);
        stack_.push_back(Level{node, std::move(path)});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    std::size_t max_depth_;
    std::vector<Level> stack_;
    std::string key_;
};

}  // namespace

ui::Result<Json> parse(std::string_view text, std::size_t max_depth) {
    Builder builder(max_depth);
    // The last argument makes anything but whitespace after the value an error.
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
    if (!ok) return ui::fail("{}", builder.error.empty() ? std::string("it is not JSON") : builder.error);
    // A member is not moved implicitly on return; without std::move the whole document would be
    // copied.
    return std::move(builder.root);
}

std::string_view kind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        case Json::value_t::binary:
        case Json::value_t::discarded: return "nothing";
    }
    return "nothing";
}

std::string Fields::shown(const std::string& path) {
    return path.empty() ? std::string("the document") : fmt::format("`{}`", path);
}

ui::Result<Fields> Fields::of(const Json& value, std::string path, std::string_view type) {
    if (!value.is_object()) return ui::fail("invalid type at {}: {}, expected {}", shown(path), kind(value), type);
    // Keeps a pointer, so `value` must outlive the Fields.
    return Fields(value, std::move(path));
}

const Json* Fields::find(std::string_view key) const {
    // A member holding null is found, unlike a missing one; the caller gets a pointer into the
    // document, not a copy.
    auto it = object_->find(key);
    return it == object_->end() ? nullptr : &*it;
}

ui::Result<const Json*> Fields::required(std::string_view key) const {
    if (const Json* v = find(key)) return v;
    return ui::fail("missing field `{}`{}", key, in(path_));
}

std::string Fields::at(std::string_view key) const {
    return path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
}

ui::Result<std::optional<std::string>> Fields::optional_text(std::string_view key) const {
    const Json* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) return ui::fail("invalid type at {}: {}, expected a string or null", shown(at(key)), kind(*v));
    return v->get<std::string>();
}

ui::Result<std::string> Fields::text(std::string_view key) const {
    auto v = required(key);
    if (!v) return std::unexpected(v.error());
    if (!(*v)->is_string()) return ui::fail("invalid type at {}: {}, expected a string", shown(at(key)), kind(**v));
    return (*v)->get<std::string>();
}

}  // namespace nuvoterminal::json

#pragma once
// Errors that travel as values: a message plus the chain of causes beneath it.
// Each level of the program adds its own context on top, so the final text reads
// from the outermost operation down to the root cause.

#include <charconv>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace ui {

class Error {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}

    // The outermost message ("settings: cannot save").
    const std::string& message() const { return message_; }
    // Causes from the nearest to the root.
    const std::vector<std::string>& causes() const { return causes_; }

    // Wraps this error under a new message; the old message becomes the first cause.
    Error context(std::string message) const& {
        Error outer(std::move(message));
        outer.causes_.reserve(causes_.size() + 1);
        outer.causes_.push_back(message_);
        outer.causes_.insert(outer.causes_.end(), causes_.begin(), causes_.end());
        return outer;
    }

    // The alternate form: message and every cause joined by ": ".
    std::string alternate() const {
        std::string out = message_;
        for (const auto& c : causes_) {
            out += ": ";
            out += c;
        }
        return out;
    }

    friend bool operator==(const Error&, const Error&) = default;

private:
    std::string message_;
    std::vector<std::string> causes_;
};

template <class T = void>
using Result = std::expected<T, Error>;

// `return ui::fail("pty: cannot open {}", path);`
template <class... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> f, Args&&... args) {
    return std::unexpected(Error(fmt::format(f, std::forward<Args>(args)...)));
}

inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

// An errno value as error causes and log lines show it: its text, then its
// number ("No such file or directory (os error 2)").
inline std::string os_error(int error) { return fmt::format("{} (os error {})", std::strerror(error), error); }

// The errno value that os_error wrote as the root cause of `e` (its last
// cause, or its message when it has none); nothing when the root is not one.
inline std::optional<int> os_error_number(const Error& e) {
    const std::string_view root = e.causes().empty() ? e.message() : e.causes().back();
    constexpr std::string_view kMark = " (os error ";
    const std::size_t at = root.rfind(kMark);
    if (at == std::string_view::npos || !root.ends_with(')')) return std::nullopt;
    const std::string_view digits = root.substr(at + kMark.size(), root.size() - at - kMark.size() - 1);
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// Adds context to the error of a failed result, leaving a success untouched.
template <class T, class... Args>
Result<T> context(Result<T> r, fmt::format_string<Args...> f, Args&&... args) {
    if (r) return r;
    return std::unexpected(r.error().context(fmt::format(f, std::forward<Args>(args)...)));
}

}  // namespace ui

template <>
struct fmt::formatter<ui::Error> : fmt::formatter<std::string> {
    // "{}" prints the message alone; "{:#}" is not valid fmt syntax for strings, so
    // callers wanting the chain use e.alternate().
    auto format(const ui::Error& e, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(e.message(), ctx);
    }
};

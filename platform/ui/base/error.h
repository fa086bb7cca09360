#pragma once
// Errors that travel as values: a message plus the chain of causes beneath it.
// Each level of the program adds its own context on top, so the final text reads
// from the outermost operation down to the root cause.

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
    // An error the system reported with the errno value `os_code`, in the
    // caller's words.
    Error(std::string message, int os_code) : message_(std::move(message)), os_code_(os_code) {}

    // An errno value as an error, in the words of os_error below.
    static Error os(int os_code);

    // The outermost message ("settings: cannot save").
    const std::string& message() const { return message_; }
    // Causes from the nearest to the root.
    const std::vector<std::string>& causes() const { return causes_; }
    // The errno value of the system's error at its root, kept through every
    // context added on top; nothing when the root is not the system's.
    std::optional<int> os_code() const { return os_code_; }

    // Wraps this error under a new message; the old message becomes the first cause.
    Error context(std::string message) const& {
        Error outer(std::move(message));
        outer.os_code_ = os_code_;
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
    std::optional<int> os_code_;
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

inline Error Error::os(int os_code) { return Error(os_error(os_code), os_code); }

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

#pragma once
// A notices outlet that records what a session's notices did: shown and
// dismissed notifications, bytes written to the program, expiries asked for
// and the row states told to the workspace.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "src/term/stream/notices.h"

namespace nuvoterminal::term::testing {

struct Shown {
    std::string id;
    std::string title;
    std::string body;
    friend bool operator==(const Shown&, const Shown&) = default;
};
inline void PrintTo(const Shown& s, std::ostream* os) { *os << s.id << " / " << s.title << " / " << s.body; }

struct Expiry {
    std::string id;
    uint64_t count = 0;
    std::chrono::milliseconds after{};
    friend bool operator==(const Expiry&, const Expiry&) = default;
};

class FakeOutlet final : public notices::Outlet {
public:
    void show(const std::string& id, const std::string& title, const std::string& body) override {
        shown.push_back({id, title, body});
    }
    void dismiss(const std::string& id) override { dismissed.push_back(id); }
    void write(std::string_view bytes) override { written += bytes; }
    void expire_later(std::string id, uint64_t count, std::chrono::milliseconds after) override {
        expiries.push_back({std::move(id), count, after});
    }
    void restated(std::optional<status::State> state) override { states.push_back(state); }

    std::vector<Shown> shown;
    std::vector<std::string> dismissed;
    std::string written;
    std::vector<Expiry> expiries;
    std::vector<std::optional<status::State>> states;
};

}  // namespace nuvoterminal::term::testing

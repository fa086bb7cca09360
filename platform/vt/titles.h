#pragma once
// A window title and the xterm title stack (OSC 0 and 2 set it, CSI 22 t
// pushes, CSI 23 t pops, ESC c empties both). The engine keeps one, and the
// byte-stream tap in front of it another by the same rules.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

class Titles {
public:
    // The stack is bounded so a program pushing in a loop cannot grow it without end.
    static constexpr std::size_t kMaxStack = 4096;
    // Titles are split at ";" (as some programs send "name;detail" pieces) and
    // only this many pieces are kept.
    static constexpr std::size_t kMaxPieces = 15;
    // The longest OSC 0 or 2 taken, its "0;" or "2;" included; a longer one is
    // dropped whole.
    static constexpr std::size_t kMaxSequence = 65536;

    // Sets the title from the bytes of an OSC 0 or 2 (after "0;" or "2;") and
    // returns the stored title. Ill-formed UTF-8 becomes U+FFFD, one per
    // maximal subpart, as on screen.
    std::string set(std::string_view bytes);
    // Pushes the current title, dropping the oldest when the stack is full.
    void push();
    // Makes the top of the stack current and returns it; none when the stack is empty.
    std::optional<std::string> pop();
    // Empties the title and the stack (full reset).
    void reset();

    const std::string& current() const { return current_; }
    std::size_t depth() const { return stack_.size(); }

private:
    std::string current_;
    std::deque<std::string> stack_;
};

}  // namespace vt

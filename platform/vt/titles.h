#pragma once
// A window title and the xterm title stack (OSC 0 and 2 set it, CSI 22 t
// pushes, CSI 23 t pops, ESC c empties both). The engine keeps one, and the
// byte-stream tap in front of it another by the same rules.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

class Titles {
public:
    // The stack is bounded, in entries and in the bytes of title text it keeps
    // alive, so a program pushing in a loop cannot grow it without end.
    static constexpr std::size_t kMaxStack = 4096;
    static constexpr std::size_t kMaxStackBytes = std::size_t{1} << 20;
    // Titles are split at ";" (as some programs send "name;detail" pieces) and
    // only this many pieces are kept.
    static constexpr std::size_t kMaxPieces = 15;
    // The longest OSC 0 or 2 taken, its "0;" or "2;" included; a longer one is
    // dropped whole.
    static constexpr std::size_t kMaxSequence = 65536;

    Titles();

    // Sets the title from the bytes of an OSC 0 or 2 (after "0;" or "2;") and
    // returns the stored title. Ill-formed UTF-8 becomes U+FFFD, one per
    // maximal subpart, as on screen.
    std::string set(std::string_view bytes);
    // Pushes the current title, dropping the oldest entries while the stack is
    // over either bound. The entry shares the title's bytes rather than copying them.
    void push();
    // Makes the top of the stack current and returns it; none when the stack is empty.
    std::optional<std::string> pop();
    // Empties the title and the stack (full reset).
    void reset();

    const std::string& current() const { return *current_; }
    std::size_t depth() const { return stack_.size(); }
    // Bytes of title text the stack keeps alive; a title held by several
    // entries counts once.
    std::size_t stack_bytes() const { return stack_bytes_; }

private:
    using Text = std::shared_ptr<const std::string>;
    // An entry is charged its title's bytes unless the entry below holds the
    // same title: a title is current again only by being set (a new string)
    // or popped (the top), so entries sharing one are always neighbours.
    struct Entry {
        Text title;
        std::size_t charged = 0;
    };
    void drop_oldest();

    Text current_;
    std::deque<Entry> stack_;
    std::size_t stack_bytes_ = 0;
};

}  // namespace vt

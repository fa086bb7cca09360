#pragma once
// The prompt pass: rewrites the OSC 133 marks of a byte stream into OSC 8
// hyperlinks whose ids the engine's grid keeps per cell, so every cell of a
// prompt or of a typed command later tells which prompt it belongs to. Ids of
// these region links begin with DEL (0x7F), which no program's id does in
// practice; when the program has no link of its own open, the region link's
// URI is DEL alone, which the link look-up treats as no link.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {
class Term;
struct Line;
}  // namespace vt

namespace nuvoterminal::term::prompts {

enum class Region : uint8_t { Prompt = 0, Input = 1, None = 2 };

// The bytes of one region link: ESC ] 8 ; id=DEL<number>[i] ; <uri> BEL.
std::string link(Region kind, uint32_t number, std::string_view uri);

class Prompts {
public:
    // Bytes kept of one OSC for inspection; longer OSCs pass untouched.
    static constexpr std::size_t kCopyLimit = 4096;
    // Bytes held back while an OSC's kind is undecided; past this it passes.
    static constexpr std::size_t kHeldLimit = 8192;
    // What one call may add beyond its input: the tap reserves this much room
    // plus kPerByte for every byte read.
    static constexpr std::size_t kSlack = 4128;
    static constexpr std::size_t kPerByte = 517;

    // Rewrites `bytes` and returns the bytes to hand to the engine; the view
    // stays valid until the next call.
    std::string_view pass(std::string_view bytes);

    // Bytes held back for the next call (an ESC, or an OSC of undecided kind).
    std::size_t pending() const { return pending_.size(); }

    Region region() const { return region_; }
    const std::optional<std::string>& program_link() const { return link_; }

private:
    enum class State : uint8_t { Ground, EscHeld, EscWritten, OscHeld, OscPassing };

    void escape(char b);
    void osc(char b);
    // The OSC is over; returns whether it was replaced.
    bool end(bool has_terminator, char terminator);
    void finish_plain(bool has_terminator, char terminator);
    bool replace(const std::string& replacement, bool has_terminator, char terminator);
    bool agrees(std::string_view prefix) const;

    std::string pending_;
    std::string osc_;
    std::string out_;
    std::optional<std::string> link_;
    Region region_ = Region::None;
    uint32_t id_ = 0;
    uint32_t prompt_counter_ = 0;
    uint32_t command_counter_ = 0;
    bool overflow_ = false;
    bool esc_written_ = false;
    State state_ = State::Ground;
};

// Which prompt region a cell belongs to, read back from its region link's id.
struct Part {
    Region kind = Region::Prompt;  // Prompt or Input
    uint32_t number = 0;
    friend bool operator==(const Part&, const Part&) = default;
};

// The part a hyperlink id names: DEL and a number (a prompt), or DEL, a number and "i" (an input).
std::optional<Part> part_of_id(std::string_view id);

// The part of the cell at (line, column); none for cells outside a region or off the grid.
std::optional<Part> part(const vt::Term& term, int32_t line, uint32_t column);

// The first line of the nearest prompt at or above `line`; none when there is
// none or the line lies above the top of the scrollback.
std::optional<int32_t> start(const vt::Term& term, int32_t line);

enum class Direction : uint8_t { Up, Down };

// The display offset that puts the previous (Up) or next (Down) prompt at the top of the view.
std::optional<uint32_t> jump(const vt::Term& term, Direction direction);

// The body of the view's previous/next prompt actions, under the emulator lock:
// scrolls to the prompt `jump` finds and logs the outcome with the session's
// pid. Returns whether the display moved, so the caller asks for a repaint.
bool scroll_to_prompt(vt::Term& term, Direction direction, uint32_t pid);

}  // namespace nuvoterminal::term::prompts

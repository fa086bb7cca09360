#pragma once
// The emulator state: parser, screens, cursor, modes, colours and selection.
// Not thread-safe; the owner serialises access (the read loop's fair lock).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vt/cell.h"
#include "vt/color.h"
#include "vt/cursor.h"
#include "vt/event.h"
#include "vt/grid.h"
#include "vt/kitty_stack.h"
#include "vt/modes.h"
#include "vt/observer.h"
#include "vt/options.h"
#include "vt/parser.h"
#include "vt/point.h"
#include "vt/selection.h"
#include "vt/tab_stops.h"
#include "vt/titles.h"

namespace vt {

// A change of the display offset (lines scrolled back).
struct Scroll {
    enum class Kind : uint8_t { Delta, PageUp, PageDown, Top, Bottom };
    Kind kind = Kind::Bottom;
    int32_t lines = 0;  // Delta only: positive scrolls toward older output

    static constexpr Scroll delta(int32_t n) { return Scroll{Kind::Delta, n}; }
    static constexpr Scroll page_up() { return Scroll{Kind::PageUp, 0}; }
    static constexpr Scroll page_down() { return Scroll{Kind::PageDown, 0}; }
    static constexpr Scroll top() { return Scroll{Kind::Top, 0}; }
    static constexpr Scroll bottom() { return Scroll{Kind::Bottom, 0}; }
};

// The cursor as it is drawn: shape Hidden when the program hid it (DECTCEM).
struct RenderCursor {
    Point point;
    CursorShape shape = CursorShape::Block;
};

class Term {
public:
    // `listener` may be null: events are then dropped.
    Term(TermSize size, Options options, std::shared_ptr<EventListener> listener);
    Term(const Term&) = delete;
    Term& operator=(const Term&) = delete;

    // Parse the program's output and apply it.
    void advance(std::span<const uint8_t> bytes);
    void advance(std::string_view bytes);

    // New screen size (at least 1 by 1); wrapped lines of the primary screen reflow.
    void resize(TermSize size);

    // Hands what the engine does not keep itself to `observer` (see Observer);
    // null stops that.
    void set_observer(std::shared_ptr<Observer> observer) { observer_ = std::move(observer); }

    // When on, answers that need nothing from the owner (device attributes,
    // status and cursor reports, mode reports) are kept for the read loop to
    // write instead of sent as PtyWrite events, while no answer the owner
    // computes is awaited (see events::AnswerFence).
    void keep_answers(bool on) { keep_answers_ = on; }
    // The answers kept since the last call, in the order asked; `dropped`
    // counts those past kMaxKeptAnswers.
    std::string take_answers(std::size_t& dropped);
    // Bytes of answers kept between two takes; a program asking without end
    // loses the rest.
    static constexpr std::size_t kMaxKeptAnswers = 64 << 10;

    const Options& options() const { return options_; }
    void set_options(Options options);

    // --- grid reads ---
    TermSize size() const { return TermSize{columns(), screen_lines()}; }
    uint32_t columns() const { return grid().columns(); }
    uint32_t screen_lines() const { return grid().lines(); }
    // Scrollback lines of the screen shown (always 0 on the alternate screen).
    uint32_t history_size() const { return grid().history(); }
    Line topmost_line() const { return Line{-static_cast<int32_t>(history_size())}; }
    Line bottommost_line() const { return Line{static_cast<int32_t>(screen_lines()) - 1}; }
    // Cells of a line in [topmost_line, bottommost_line]. A scrollback line
    // may hold fewer cells than the columns: the ones past its end are
    // default blanks, as `cell` reads them.
    std::span<const Cell> row(Line line) const { return grid().row(line.value).cells; }
    const Cell& cell(Point p) const {
        static constexpr Cell kBlank{};
        const auto& cells = grid().row(p.line.value).cells;
        return p.column.value < cells.size() ? cells[p.column.value] : kBlank;
    }
    // Rare data of a cell, or null.
    const CellExtra* extra(Point p) const;
    std::u32string_view zerowidth(Point p) const;
    const Hyperlink* hyperlink(Point p) const;
    // The prompt region the cell was written in (kind None outside any).
    PromptRegion prompt_region(Point p) const;
    std::optional<Color> underline_color(Point p) const;
    // The line goes on in the next one.
    bool wrapped(Line line) const { return grid().row(line.value).wrapped(); }
    bool is_alt_screen() const { return alt_active_; }

    // --- cursor ---
    Point cursor() const { return Point{Line{cursor_.line}, Column{cursor_.col}}; }
    // The style the program chose, else the default from the options.
    CursorStyle cursor_style() const;
    RenderCursor render_cursor() const;

    // --- modes ---
    ModeSet mode() const { return modes_; }
    // The kitty keyboard flags of the screen shown (0 when the option is off).
    uint8_t kitty_flags() const;

    // --- colours ---
    const ColorTable& colors() const { return colors_; }

    // --- display offset ---
    uint32_t display_offset() const { return grid().display_offset(); }
    void scroll_display(Scroll scroll);
    // Scroll so that `p` is in view; nothing when it already is.
    void scroll_to_point(Point p);

    // --- selection ---
    void start_selection(SelectionType type, Point p, Side side);
    void update_selection(Point p, Side side);
    void clear_selection() { selection_.reset(); }
    const std::optional<Selection>& selection() const { return selection_; }
    std::optional<SelectionRange> selection_range() const;
    // The selected text: trailing blanks trimmed, wrapped lines joined, block
    // selections line by line. None when nothing is selected.
    std::optional<std::string> selection_text() const;
    // The text of cells from `start` to `end` inclusive, by the same rules.
    std::string text_between(Point start, Point end, bool block) const;

    // --- damage ---
    bool dirty(uint32_t screen_line) const { return grid().dirty(screen_line); }
    void clear_dirty() { grid().clear_dirty(); }

    // Empty when every invariant holds; otherwise what is broken.
    std::string check() const;

private:
    friend struct Dispatch;

    Grid& grid() { return alt_active_ ? alt_ : primary_; }
    const Grid& grid() const { return alt_active_ ? alt_ : primary_; }
    void send(Event e);
    void observe_osc(std::string_view data, OscEnd end);
    // An answer that needs nothing from the owner.
    void answer(std::string text);
    // Sends a request the owner answers (a colour, the size, the clipboard),
    // with the fences that keep every answer in order.
    void ask_owner(Event request);
    // Before the owner may be asked: the answers kept so far go its way.
    void release_kept();
    void fence();
    void observe_title(const std::string& title) {
        if (observer_) observer_->title(title);
    }
    // Tells the observer when the mouse modes differ from `before` (mouse bits).
    void observe_mouse(uint32_t before);

    // printing (term_print.cpp)
    void print_ascii(const uint8_t* p, std::size_t n);
    void print(char32_t c);
    void print_wide(char32_t c);
    // The column of the cluster a zero-width character may still join, if any.
    std::optional<uint32_t> cluster_column() const;
    bool room_to_widen() const;
    void join_cluster(char32_t c);
    void write_cell(Row& row, uint32_t col, char32_t c, uint16_t extra_flags, uint16_t extra_id);
    void wrap_line();
    void clear_wide_at(Row& row, uint32_t col);
    void repeat_last(uint32_t n);
    Cell blank_cell() const;

    // C0 and ESC (term_esc.cpp)
    void execute(uint8_t c);
    void esc_dispatch(uint32_t key);
    void linefeed();
    void carriage_return();
    void backspace();
    void tab(uint32_t n);
    void back_tab(uint32_t n);
    void index();
    void reverse_index();
    void save_cursor();
    void restore_cursor();
    void full_reset();
    void soft_reset();
    void screen_alignment_test();

    // CSI (term_csi.cpp) and SGR (term_sgr.cpp)
    void csi_dispatch(const Params& ps, uint32_t key);
    void set_mode(const Params& ps, bool dec, bool on);
    void report_mode(uint16_t number, bool dec);
    void sgr(const Params& ps);
    void window_op(const Params& ps);
    void kitty_op(const Params& ps, char prefix);
    void set_cursor_style(uint16_t ps);
    void set_column_mode(bool on);

    // OSC (term_osc.cpp)
    void osc_dispatch(std::string_view data, OscEnd end);
    void osc_color(std::string_view data, std::size_t first_index, bool bel, std::string_view number);
    void osc_palette(std::string_view data, bool bel);
    void osc_reset_palette(std::string_view data);
    void osc_hyperlink(std::string_view data);
    void osc_clipboard(std::string_view data, bool bel);
    void osc_prompt_mark(std::string_view data);

    // operations (term_ops.cpp)
    void goto_point(int32_t line, uint32_t col);
    void goto_line(int32_t line);
    void goto_col(uint32_t col);
    void move_up(uint32_t n);
    void move_down(uint32_t n);
    void move_forward(uint32_t n);
    void move_backward(uint32_t n);
    // The erasures leave protected characters when `keep_protected`.
    void erase_in_display(uint16_t mode, bool keep_protected);
    void erase_in_line(uint16_t mode, bool keep_protected);
    void erase_cells(Row& row, uint32_t from, uint32_t to, bool keep_protected);
    // From `from` to the end of the line, past the row's edge too (Row::fill).
    void erase_to_end(Row& row, uint32_t from, bool keep_protected);
    void erase_run(Row& row, uint32_t from, uint32_t to);
    void erase_chars(uint32_t n, bool keep_protected);
    bool erase_keeps_protected(bool selective) const;
    void set_protection(uint16_t ps);
    void start_guarded_area();
    void end_guarded_area();
    void insert_blank(uint32_t n);
    void delete_chars(uint32_t n);
    void insert_lines(uint32_t n);
    void delete_lines(uint32_t n);
    void scroll_up(uint32_t n);
    void scroll_down(uint32_t n);
    void set_scroll_region(uint32_t top, uint32_t bottom);
    void enter_alt_screen(bool save, bool clear);
    void leave_alt_screen(bool restore, bool clear);
    void clear_history();
    void set_cursor_blink(bool on);
    void cursor_style_changed(CursorStyle before);

    // selection upkeep (selection.cpp)
    void rotate_selection(int32_t lines, int32_t top, int32_t bottom);
    void clamp_selection_to_history();
    bool selection_touches(int32_t line) const;
    Point semantic_start(Point p) const;
    Point semantic_end(Point p) const;
    Line logical_start(Line l) const;
    Line logical_end(Line l) const;

    Options options_;
    std::shared_ptr<EventListener> listener_;
    std::shared_ptr<Observer> observer_;
    bool keep_answers_ = false;
    std::string kept_answers_;
    std::size_t dropped_answers_ = 0;
    // Fences alive: shared with the fences, which count down as the owner drops them.
    std::shared_ptr<std::atomic<uint32_t>> fences_ = std::make_shared<std::atomic<uint32_t>>(0);
    Parser parser_;
    Grid primary_;
    Grid alt_;
    bool alt_active_ = false;
    Cursor cursor_;
    SavedCursor saved_[2];  // [primary, alternate]
    uint32_t scroll_top_ = 0;
    uint32_t scroll_bottom_ = 0;  // inclusive
    ModeSet modes_;
    TabStops tabs_;
    ColorTable colors_;
    std::optional<CursorStyle> program_cursor_style_;
    KittyStack kitty_[2];  // [primary, alternate]
    std::optional<Selection> selection_;
    Titles titles_;
    // Prompt marks (A, N) and command marks (C, D) so far; they number the
    // prompt regions and live on through full resets, so numbers never repeat.
    uint32_t prompt_marks_ = 0;
    uint32_t command_marks_ = 0;
    // The form of character protection the program chose last: DECSCA (DEC)
    // or SPA (ISO). It decides which erasures honour protected characters.
    enum class Protection : uint8_t { Off, Dec, Iso };
    Protection protection_ = Protection::Off;
    // The last character printed in a cell of its own, which later zero-width
    // characters join, and whether a ZWJ came right after it.
    char32_t last_char_ = 0;
    // What REP repeats: the last character written that shows itself, as
    // xterm counts them. A mark leaves its base, while a flag's second
    // indicator and an emoji joined after a ZWJ are characters of their own.
    char32_t repeat_char_ = 0;
    // REP repeats only a graphic character right before it: any control,
    // escape, control string or invisible format character in between ends that.
    bool repeatable_ = false;
    bool after_zwj_ = false;
    // The last character was a regional indicator still waiting for its pair.
    bool last_ri_single_ = false;
    // The cursor position where the last printed character landed, so that
    // zero-width characters join the right cell.
    int32_t last_line_ = -1;
    uint32_t last_col_ = 0;
};

}  // namespace vt

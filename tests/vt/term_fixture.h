#pragma once
// Test helpers: a terminal fed with bytes, a recording listener, and a text
// dump of the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "vt/event.h"
#include "vt/term.h"

namespace vt::test {

class RecordingListener : public EventListener {
public:
    void send_event(Event e) override { events.push_back(std::move(e)); }
    // Concatenation of every PtyWrite so far.
    std::string written() const {
        std::string out;
        for (const auto& e : events)
            if (auto* w = std::get_if<events::PtyWrite>(&e)) out += w->text;
        return out;
    }
    template <class T>
    std::vector<T> of() const {
        std::vector<T> out;
        for (const auto& e : events)
            if (auto* x = std::get_if<T>(&e)) out.push_back(*x);
        return out;
    }
    std::vector<Event> events;
};

// Lines of the screen (or of [from, to]), trailing blanks cut, joined by '\n';
// wide-character spacers are skipped and zero-width characters follow their
// cell. Only the columns from `first_col` up to `end_col` when given.
inline std::string lines_text(const Term& t, int32_t from, int32_t to, uint32_t first_col = 0,
                              uint32_t end_col = UINT32_MAX) {
    std::string out;
    for (int32_t l = from; l <= to; ++l) {
        std::string line;
        for (uint32_t c = first_col; c < std::min(end_col, t.columns()); ++c) {
            const Point p{Line{l}, Column{c}};
            const Cell& cell = t.cell(p);
            if (cell.has(flags::WideCharSpacer | flags::LeadingWideCharSpacer)) continue;
            common::utf8::append(line, cell.ch);
            for (char32_t z : t.zerowidth(p)) common::utf8::append(line, z);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (l != from) out += '\n';
        out += line;
    }
    return out;
}

inline std::string screen_text(const Term& t) { return lines_text(t, 0, static_cast<int32_t>(t.screen_lines()) - 1); }

// Screen text with trailing empty lines removed.
inline std::string screen_trimmed(const Term& t) {
    std::string s = screen_text(t);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

struct TermFixture {
    explicit TermFixture(TermSize size = {10, 5}, Options options = {})
        : listener(std::make_shared<RecordingListener>()), term(size, std::move(options), listener) {}

    // Feed bytes and check every invariant afterwards.
    void feed(std::string_view bytes) {
        term.advance(bytes);
        const std::string broken = term.check();
        ASSERT_EQ(broken, "") << "after feeding " << ::testing::PrintToString(std::string(bytes));
    }
    void resize(TermSize size) {
        term.resize(size);
        ASSERT_EQ(term.check(), "") << "after resizing to " << size.columns << "x" << size.lines;
    }
    std::string screen() const { return screen_trimmed(term); }
    Point cursor() const { return term.cursor(); }

    std::shared_ptr<RecordingListener> listener;
    Term term;
};

inline Point pt(int32_t line, uint32_t col) { return Point{Line{line}, Column{col}}; }

}  // namespace vt::test

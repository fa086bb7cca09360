#pragma once
// ICU's properties, case mapping, composition and text boundaries, with ICU
// opened on first use. A terminal whose text is ASCII never asks for them, so
// such a program keeps ICU's library (about half a megabyte resident once
// loaded and relocated) out of its memory altogether. Any thread.
//
// Without ICU (the library cannot be opened) every answer is the one for a
// character with no properties: no category, no property, ASCII-only case
// mapping, no composition and no boundaries (Breaks::ok() is false); the
// reason is logged once.

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui::unicode {

// The general category (a UCharCategory).
int8_t category(char32_t c);
// Whether `c` has the binary property.
bool has(char32_t c, UProperty property);
bool alphabetic(char32_t c);
bool uppercase(char32_t c);

// Full case mapping with the root locale's rules; ill-formed UTF-8 reads as
// U+FFFD.
std::string lower(std::string_view utf8);
std::string upper(std::string_view utf8);

// The composed (NFC) form of well-formed UTF-8, or none when it is composed
// already.
std::optional<std::string> composed(std::string_view utf8);

// Boundaries of UTF-8 text, as byte offsets (ICU's iterators count in the
// native units of a UTF-8 text, so no UTF-16 copy is made), by the root
// locale's rules. The text must outlive its use here.
class Breaks {
public:
    enum class Kind : uint8_t { Graphemes, Words };
    static constexpr int32_t kDone = UBRK_DONE;

    // Opening an iterator loads ICU's rules; one kept may be pointed at text after text.
    explicit Breaks(Kind kind);
    Breaks(std::string_view text, Kind kind);
    ~Breaks();
    Breaks(const Breaks&) = delete;
    Breaks& operator=(const Breaks&) = delete;

    // Starts over on `text`; false (and not ok()) when that fails.
    bool set_text(std::string_view text);
    // False when ICU or its rules are missing, or the text could not be set;
    // then every call below gives kDone.
    bool ok() const { return it_ != nullptr && has_text_; }
    int32_t first();
    int32_t next();
    int32_t following(int32_t offset);
    int32_t preceding(int32_t offset);

private:
    UText* text_ = nullptr;
    UBreakIterator* it_ = nullptr;
    bool has_text_ = false;
};

}  // namespace ui::unicode

#include "components/forms/text/motion.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

#include "common/utf8.h"

namespace nuvo_component::forms::text::edit {
namespace {

struct UTextClose {
    void operator()(UText* t) const { utext_close(t); }
};

// A break iterator over UTF-8 text, its indices in bytes. ICU's iterators count
// in the native units of a UTF-8 UText, so no UTF-16 copy is made.
class Breaks {
public:
    Breaks(std::string_view text, bool words) {
        UErrorCode status = U_ZERO_ERROR;
        text_.reset(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
        const icu::Locale& root = icu::Locale::getRoot();
        it_.reset(words ? icu::BreakIterator::createWordInstance(root, status)
                        : icu::BreakIterator::createCharacterInstance(root, status));
        if (U_FAILURE(status) || !it_ || !text_) {
            it_.reset();
            return;
        }
        it_->setText(text_.get(), status);
        if (U_FAILURE(status)) it_.reset();
    }
    icu::BreakIterator* get() const { return it_.get(); }

private:
    std::unique_ptr<UText, UTextClose> text_;
    std::unique_ptr<icu::BreakIterator> it_;
};

}  // namespace

size_t prev_grapheme(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    if (offset == 0) return 0;
    Breaks b(text, false);
    if (!b.get()) return common::utf8::floor_boundary(text, offset - 1);
    int32_t at = b.get()->preceding(static_cast<int32_t>(offset));
    return at == icu::BreakIterator::DONE ? 0 : static_cast<size_t>(at);
}

size_t next_grapheme(std::string_view text, size_t offset) {
    if (offset >= text.size()) return text.size();
    Breaks b(text, false);
    if (!b.get()) return text.size();
    int32_t at = b.get()->following(static_cast<int32_t>(offset));
    return at == icu::BreakIterator::DONE ? text.size() : static_cast<size_t>(at);
}

std::vector<ByteRange> word_segments(std::string_view text) {
    std::vector<ByteRange> out;
    if (text.empty()) return out;
    Breaks b(text, true);
    if (!b.get()) {
        out.push_back({0, text.size()});
        return out;
    }
    int32_t start = b.get()->first();
    for (int32_t end = b.get()->next(); end != icu::BreakIterator::DONE; end = b.get()->next()) {
        out.push_back({static_cast<size_t>(start), static_cast<size_t>(end)});
        start = end;
    }
    return out;
}

bool is_blank(std::string_view segment) {
    int32_t i = 0;
    const auto n = static_cast<int32_t>(segment.size());
    const auto* s = reinterpret_cast<const uint8_t*>(segment.data());
    while (i < n) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
    }
    return true;
}

size_t prev_word(std::string_view text, size_t offset) {
    auto segments = word_segments(text);
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        if (it->start < offset && !is_blank(text.substr(it->start, it->size()))) return it->start;
    }
    return 0;
}

size_t next_word_end(std::string_view text, size_t offset) {
    for (const ByteRange& s : word_segments(text)) {
        if (s.end > offset && !is_blank(text.substr(s.start, s.size()))) return s.end;
    }
    return text.size();
}

ByteRange word_at(std::string_view text, size_t offset) {
    for (const ByteRange& s : word_segments(text)) {
        if (s.start <= offset && offset < s.end) return s;
    }
    return {text.size(), text.size()};
}

size_t line_start(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    if (offset == 0) return 0;
    size_t nl = text.rfind('\n', offset - 1);
    return nl == std::string_view::npos ? 0 : nl + 1;
}

size_t line_end(std::string_view text, size_t offset) {
    size_t nl = text.find('\n', std::min(offset, text.size()));
    return nl == std::string_view::npos ? text.size() : nl;
}

size_t graphemes_before(std::string_view text, size_t offset) {
    offset = common::utf8::floor_boundary(text, offset);
    if (offset == 0) return 0;
    Breaks b(text, false);
    if (!b.get()) return offset;
    size_t n = 0;
    for (int32_t at = b.get()->following(0); at != icu::BreakIterator::DONE && static_cast<size_t>(at) <= offset;
         at = b.get()->next()) {
        ++n;
    }
    return n;
}

size_t grapheme_start(std::string_view text, size_t n) {
    if (n == 0) return 0;
    Breaks b(text, false);
    if (!b.get()) return text.size();
    b.get()->first();
    for (size_t i = 0; i < n; ++i) {
        int32_t at = b.get()->next();
        if (at == icu::BreakIterator::DONE) return text.size();
        if (i + 1 == n) return static_cast<size_t>(at);
    }
    return text.size();
}

}  // namespace nuvo_component::forms::text::edit

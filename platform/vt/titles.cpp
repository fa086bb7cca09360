#include "vt/titles.h"

#include "common/utf8.h"

namespace vt {

std::string Titles::set(std::string_view bytes) {
    std::string joined;
    std::size_t pieces = 0;
    std::size_t start = 0;
    bool first = true;
    while (pieces < kMaxPieces) {
        const std::size_t semi = bytes.find(';', start);
        const std::string_view piece = bytes.substr(start, semi == std::string_view::npos ? semi : semi - start);
        ++pieces;
        // An ill-formed piece is left out whole rather than repaired: a title is shown in the window's own
        // chrome, where a half-decoded fragment helps nobody.
        if (common::utf8::valid(piece)) {
            if (!first) joined += ';';
            joined += piece;
            first = false;
        }
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    current_ = std::string(common::utf8::trim(joined));
    return current_;
}

void Titles::push() {
    if (stack_.size() >= kMaxStack) stack_.pop_front();
    stack_.push_back(current_);
}

std::optional<std::string> Titles::pop() {
    if (stack_.empty()) return std::nullopt;
    current_ = std::move(stack_.back());
    stack_.pop_back();
    return current_;
}

void Titles::reset() {
    current_.clear();
    stack_.clear();
}

}  // namespace vt

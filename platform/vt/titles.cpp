#include "vt/titles.h"

#include "common/utf8.h"

namespace vt {

namespace {
const std::shared_ptr<const std::string>& empty_title() {
    static const auto empty = std::make_shared<const std::string>();
    return empty;
}
}  // namespace

Titles::Titles() : current_(empty_title()) {}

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
    current_ = std::make_shared<const std::string>(common::utf8::trim(joined));
    return *current_;
}

void Titles::push() {
    const bool shared = !stack_.empty() && stack_.back().title == current_;
    const std::size_t charged = shared ? 0 : current_->size();
    stack_.push_back(Entry{current_, charged});
    stack_bytes_ += charged;
    while (!stack_.empty() && (stack_.size() > kMaxStack || stack_bytes_ > kMaxStackBytes)) drop_oldest();
}

void Titles::drop_oldest() {
    Entry oldest = std::move(stack_.front());
    stack_.pop_front();
    // The next entry may hold the same title, which then stays alive: the charge passes to it.
    if (!stack_.empty() && stack_.front().title == oldest.title)
        stack_.front().charged = oldest.charged;
    else
        stack_bytes_ -= oldest.charged;
}

std::optional<std::string> Titles::pop() {
    if (stack_.empty()) return std::nullopt;
    stack_bytes_ -= stack_.back().charged;
    current_ = std::move(stack_.back().title);
    stack_.pop_back();
    return *current_;
}

void Titles::reset() {
    current_ = empty_title();
    stack_.clear();
    stack_bytes_ = 0;
}

}  // namespace vt

#include "src/term/view/paste.h"

#include <utility>

namespace nuvoterminal::term::paste {

namespace {
// A paste of the clipboard holds no bytes, and still counts.
std::size_t held_weight(const Held& item) { return item.data.empty() ? 1 : item.data.size(); }
}  // namespace

bool Waiting::hold(Held item) {
    const std::size_t weight = held_weight(item);
    if (weight > kMaxHeld - bytes_) return false;
    bytes_ += weight;
    held_.push_back(std::move(item));
    return true;
}

std::optional<Held> Waiting::next() {
    if (waiting_ || held_.empty()) return std::nullopt;
    Held item = std::move(held_.front());
    held_.pop_front();
    bytes_ -= held_weight(item);
    return item;
}

}  // namespace nuvoterminal::term::paste

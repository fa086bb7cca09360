#include "ui/element/window_hover.h"

#include <algorithm>

namespace ui {

void Hover::begin_pass() {
    next_.hitboxes.clear();
    next_.cursors.clear();
    groups_.clear();
    slot_count_ = 0;
    painting_slots_.clear();
    painting_groups_.clear();
}

Hitbox Hover::insert(Bounds bounds, HitboxBehavior behavior) {
    Hitbox h{{static_cast<uint32_t>(next_.hitboxes.size())}, bounds, behavior};
    next_.hitboxes.push_back(h);
    return h;
}

void Hover::request_cursor(CursorStyle style, HitboxId hitbox) { next_.cursors.push_back({hitbox, style}); }

void Hover::begin_paint() {
    hovered_ = hit_test(next_, pointer_);
    painting_ = true;
}

void Hover::end_pass() {
    painted_slots_ = painting_slots_;
    painted_groups_ = painting_groups_;
}

void Hover::present() { std::swap(rendered_, next_); }

void Hover::push_group(const std::string& name, HitboxId hitbox) {
    groups_[name].push_back(hitbox);
    if (painting_ && is_hovered(hitbox)) painting_groups_.insert(name);
}

void Hover::pop_group(const std::string& name) {
    auto it = groups_.find(name);
    if (it != groups_.end() && !it->second.empty()) it->second.pop_back();
}

bool Hover::is_group_hovered(const std::string& name) const {
    auto it = groups_.find(name);
    if (it == groups_.end() || it->second.empty()) return !painting_ && painted_groups_.contains(name);
    return is_hovered(it->second.back());
}

void Hover::set_slot(size_t slot, bool hovered) {
    if (painting_slots_.size() <= slot) painting_slots_.resize(slot + 1, false);
    painting_slots_[slot] = hovered;
}

std::vector<HitboxId> Hover::hit_test(const Frame& frame, Point p) {
    std::vector<HitboxId> out;
    for (auto it = frame.hitboxes.rbegin(); it != frame.hitboxes.rend(); ++it) {
        if (!it->bounds.contains(p)) continue;
        out.push_back(it->id);
        if (it->behavior == HitboxBehavior::BlockMouse) break;
    }
    return out;
}

bool Hover::move_pointer(Point position) {
    pointer_ = position;
    std::vector<HitboxId> now = hit_test(rendered_, pointer_);
    if (now == hovered_) return false;
    hovered_ = std::move(now);
    return true;
}

bool Hover::is_hovered(HitboxId id) const { return std::find(hovered_.begin(), hovered_.end(), id) != hovered_.end(); }

CursorStyle Hover::cursor() const {
    for (auto it = rendered_.cursors.rbegin(); it != rendered_.cursors.rend(); ++it) {
        if (is_hovered(it->first)) return it->second;
    }
    return CursorStyle::Arrow;
}

}  // namespace ui

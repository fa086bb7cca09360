/*
 * Tracks which hitboxes lie under the pointer, using two frames that trade places: one being built
 * and one that pointer input is tested against. begin_pass empties the first, registration and
 * replay fill it, begin_paint tests the stored pointer against it, and present swaps it in.
 * move_pointer tests against the presented frame instead, but both write the same hovered list,
 * which the group and cursor queries read.
 */
#include "ui/element/window_hover.h"

#include <algorithm>

#include "ui/element/replay.h"

namespace ui {

void Hover::begin_pass() {
    next_.hitboxes.clear();
    next_.cursors.clear();
    next_.hovered_groups.clear();
    groups_.clear();
    slot_count_ = 0;
    painting_slots_.clear();
    painting_groups_.clear();
}

// Ids keep counting up across passes, so a hitbox inserted afresh gets a new id; only replay
// carries an old id into the next frame.
Hitbox Hover::insert(Bounds bounds, HitboxBehavior behavior) {
    Hitbox h{{next_id_++}, bounds, behavior};
    next_.hitboxes.push_back(h);
    return h;
}

void Hover::request_cursor(CursorStyle style, HitboxId hitbox) { next_.cursors.push_back({hitbox, style}); }

void Hover::begin_paint() {
    hovered_ = hit_test(next_, pointer_);
    // Shifts the paint history by one: the previous paint's result becomes last_paint_hovered_.
    // Pointer moves between paints change hovered_ but not this history.
    last_paint_hovered_ = std::exchange(paint_hovered_, hovered_);
    painting_ = true;
}

void Hover::replay(const Mark& from, const Mark& to) {
    replay_range(rendered_.hitboxes, next_.hitboxes, from.hitboxes, to.hitboxes);
    replay_range(rendered_.cursors, next_.cursors, from.cursors, to.cursors);
    const size_t groups = next_.hovered_groups.size();
    replay_range(rendered_.hovered_groups, next_.hovered_groups, from.groups, to.groups);
    for (size_t i = groups; i < next_.hovered_groups.size(); ++i) painting_groups_.insert(next_.hovered_groups[i]);
}

bool Hover::hover_changed_in(const Mark& from, const Mark& to) const {
    if (hovered_ == last_paint_hovered_) return false;
    auto registered = [&](HitboxId id) {
        for (size_t i = from.hitboxes; i < to.hitboxes && i < next_.hitboxes.size(); ++i) {
            if (next_.hitboxes[i].id == id) return true;
        }
        return false;
    };
    auto contains = [](const std::vector<HitboxId>& v, HitboxId id) {
        return std::find(v.begin(), v.end(), id) != v.end();
    };
    // Ids that entered the hover, then ids that left it, count only if registered between the
    // marks. With {4, 2} now and {2} before, only 4 is looked up.
    for (HitboxId id : hovered_) {
        if (!contains(last_paint_hovered_, id) && registered(id)) return true;
    }
    for (HitboxId id : last_paint_hovered_) {
        if (!contains(hovered_, id) && registered(id)) return true;
    }
    return false;
}

bool Hover::group_stack_empty() const {
    // pop_group leaves an empty list under the name, so the map can hold entries while no group is
    // open.
    return std::all_of(groups_.begin(), groups_.end(), [](const auto& g) { return g.second.empty(); });
}

void Hover::replay_slots(size_t start, size_t count) {
    for (size_t i = start; i < start + count; ++i) {
        if (i < painted_slots_.size()) set_slot(i, painted_slots_[i]);
    }
}

void Hover::end_pass() {
    painted_slots_ = painting_slots_;
    painted_groups_ = painting_groups_;
}

void Hover::present() { std::swap(rendered_, next_); }

void Hover::push_group(const std::string& name, HitboxId hitbox) {
    groups_[name].push_back(hitbox);
    if (painting_ && is_hovered(hitbox)) {
        painting_groups_.insert(name);
        next_.hovered_groups.push_back(name);
    }
}

void Hover::pop_group(const std::string& name) {
    auto it = groups_.find(name);
    if (it != groups_.end() && !it->second.empty()) it->second.pop_back();
}

bool Hover::is_group_hovered(const std::string& name) const {
    auto it = groups_.find(name);
    // The last paint's answer serves only outside painting; during paint, a name with no open
    // group is simply not hovered.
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
        // The blocker itself is kept before the walk stops. With 1, 2 (blocking) and 3 registered
        // in that order under the point, the result is 3, 2.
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

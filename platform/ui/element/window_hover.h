#pragma once
// Hit testing and hover for one window (Window::hover). Prepaint registers
// hitboxes (Window::insert_hitbox clips them to the content mask), and the
// cursor each one asks for, in the frame being built; the pointer is tested
// against the last painted frame. While a frame paints, hover is that of the
// frame being painted, so an element that moved under a still pointer is hovered
// in the very frame that moved it.
//
// Elements without an id keep their hover in numbered slots from one paint to
// the next layout, and named groups let descendants ask whether an ancestor
// (the group) is hovered.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/base/cursor_style.h"
#include "ui/base/geometry.h"
#include "ui/element/hitbox.h"

namespace ui {

class Hover {
public:
    // Where the pointer is while it is outside the window.
    static constexpr Point kOutside{-1e9f, -1e9f};

    // ---- Building a frame (layout, prepaint and paint) ------------------------
    // A layout-and-paint pass starts: the frame being built holds nothing yet.
    void begin_pass();
    // `bounds` are already clipped to what can be seen of the element.
    Hitbox insert(Bounds bounds, HitboxBehavior behavior);
    void request_cursor(CursorStyle style, HitboxId hitbox);
    // Paint starts: hover is now tested against the frame being built.
    void begin_paint();
    void end_paint() { painting_ = false; }
    // The pass ended: the slots and groups its paint saw hovered are what the
    // next layout reads.
    void end_pass();
    // The frame just built becomes the one input is tested against.
    void present();

    void push_group(const std::string& name, HitboxId hitbox);
    void pop_group(const std::string& name);
    // During layout (no hitbox of the group registered yet) this is the hover
    // of the last paint.
    bool is_group_hovered(const std::string& name) const;
    size_t take_slot() { return slot_count_++; }
    // How many slots this pass took so far; a cached subtree painted again
    // takes the slots it took when it was laid out (Window's cached views).
    size_t slot_count() const { return slot_count_; }
    void skip_slots(size_t n) { slot_count_ += n; }
    bool slot_hovered(size_t slot) const { return slot < painted_slots_.size() && painted_slots_[slot]; }
    void set_slot(size_t slot, bool hovered);

    // ---- Replaying a part of the last frame (the window's cached views) -------
    // How much of each list the frame being built holds.
    struct Mark {
        size_t hitboxes = 0, cursors = 0, groups = 0;
    };
    Mark mark() const { return {next_.hitboxes.size(), next_.cursors.size(), next_.hovered_groups.size()}; }
    // Registers again what the last frame registered between `from` and `to`
    // (its marks), with the same hitbox ids.
    void replay(const Mark& from, const Mark& to);
    // Paint sets the `count` slots from `start` as the last pass's paint did.
    void replay_slots(size_t start, size_t count);
    // Whether a hitbox registered between the marks of the frame being built
    // is hovered in this paint and was not in the last, or the other way round
    // (what is under a still pointer moved): a part of the last frame painted
    // with the hover of then is not what this paint would paint.
    bool hover_changed_in(const Mark& from, const Mark& to) const;
    // Whether a named group is open: what is painted inside may depend on the
    // group's hover, held by a hitbox outside.
    bool in_group() const { return !group_stack_empty(); }

    // ---- The pointer ------------------------------------------------------------
    // Returns whether the set of hovered hitboxes changed.
    bool move_pointer(Point position);
    Point pointer() const { return pointer_; }
    bool is_hovered(HitboxId id) const;
    // The cursor of the topmost hovered hitbox that asked for one; the arrow
    // when none did.
    CursorStyle cursor() const;

private:
    struct Frame {
        std::vector<Hitbox> hitboxes;
        std::vector<std::pair<HitboxId, CursorStyle>> cursors;
        // The groups paint found hovered, in the order it found them.
        std::vector<std::string> hovered_groups;
    };
    // Topmost (last painted) first; a blocking hitbox hides the ones below it.
    static std::vector<HitboxId> hit_test(const Frame& frame, Point p);

    Frame rendered_, next_;
    Point pointer_ = kOutside;
    std::vector<HitboxId> hovered_;
    bool group_stack_empty() const;
    // What this paint and the last one found hovered.
    std::vector<HitboxId> paint_hovered_, last_paint_hovered_;
    bool painting_ = false;
    uint64_t next_id_ = 0;
    std::map<std::string, std::vector<HitboxId>> groups_;
    std::set<std::string> painted_groups_, painting_groups_;
    std::vector<bool> painted_slots_, painting_slots_;
    size_t slot_count_ = 0;
};

}  // namespace ui

#pragma once
// A scrolling list of items of one height: only the items in view are rendered,
// with one more at each end and the list's first and last items, for the
// keyboard to step into.
// The height is measured from the first item at the list's width. The scroll
// handle can bring an item into view (aligned at the top, the bottom, or the
// nearest edge) once the list knows its size.
//
// A list whose height is automatic is as tall as all its items (within its
// min and max height): the item height measured in the last frame sizes it,
// and a frame that measures another lays itself out again before it is shown.
// Items outside the content mask in force (a scrolling or clipping ancestor)
// count as out of view, so such a list stays cheap inside a scrolled parent.
// A list prepainted again (inside a cached view kept between frames) keeps the
// items it made while nothing that places them moved.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/element/element.h"
#include "ui/element/hitbox.h"
#include "ui/element/scroll.h"
#include "ui/element/style.h"

namespace ui {

enum class ScrollStrategy : uint8_t { Top, Bottom, Nearest, Center };

class UniformListScrollHandle {
public:
    ScrollHandle& base() { return state_->scroll; }
    const ScrollHandle& base() const { return state_->scroll; }
    // Applied at the list's next prepaint.
    void scroll_to_item(size_t index, ScrollStrategy strategy = ScrollStrategy::Nearest) {
        state_->pending = {index, strategy};
    }
    float item_height() const { return state_->item_height; }
    // Moves the view `pages` pages of whole items on, towards the end when
    // positive: a page is as many items as the view holds whole, so the item
    // its bottom edge cut (or the first below it) comes to the top, and going
    // back the top item comes to just below the bottom. By the height and
    // bounds of the last prepaint; the list shows it at its next frame.
    void scroll_pages(int pages);
    friend bool operator==(const UniformListScrollHandle& a, const UniformListScrollHandle& b) {
        return a.state_ == b.state_;
    }

private:
    friend class UniformList;
    struct State {
        ScrollHandle scroll;
        std::optional<std::pair<size_t, ScrollStrategy>> pending;
        float item_height = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class UniformList : public Element, public Styled<UniformList> {
public:
    // `render(begin, end)` returns the items [begin, end).
    using RenderFn = std::function<std::vector<AnyElement>(size_t begin, size_t end, Window&, App&)>;

    UniformList(ElementId id, size_t count, RenderFn render)
        : id_(std::move(id)), count_(count), render_(std::move(render)) {}
    Style& style() { return style_; }
    // Builds no item far from the view, not even the list's last: for a list
    // that takes an item built as an item seen (one that loads more as its
    // end is built). Shift-Tab from after such a list comes to the last item
    // built.
    UniformList& only_near_the_view() {
        only_near_view_ = true;
        return *this;
    }
    // Each item is a line of text (a diff's lines): a notch of the wheel moves
    // kLinesPerNotch items, as it moves lines of text in any other area, and
    // leaves an item's top at the list's top.
    UniformList& items_are_lines() {
        items_are_lines_ = true;
        return *this;
    }
    UniformList& track_scroll(const UniformListScrollHandle& handle) {
        handle_ = handle;
        return *this;
    }

    std::optional<ElementId> element_id() const override { return id_; }
    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

    // The items [begin, end) that a list of `count` items of `item_height` shows
    // in a viewport of `height` scrolled by `offset` (≤ 0).
    static std::pair<size_t, size_t> visible_range(size_t count, float item_height, float height, float offset);

private:
    ElementId id_;
    size_t count_;
    RenderFn render_;
    Style style_;
    std::optional<UniformListScrollHandle> handle_;
    bool own_handle_ = false;  // handle_ came from element state, not track_scroll
    bool only_near_view_ = false;
    bool items_are_lines_ = false;
    // The item height the automatic height was laid out with (element state).
    struct Measured {
        float item_height = 0;
    };
    bool auto_height_ = false;
    std::vector<AnyElement> items_;
    std::vector<size_t> item_index_;  // the index of each of `items_`
    // The element state `items_` used when they were made, kept alive while
    // they are prepainted again as they are.
    std::vector<uint64_t> item_states_;
    // Where the last prepaint placed `items_`: the list's bounds, the content
    // mask and element offset around it, and its scroll offset.
    struct Placement {
        Bounds bounds, mask;
        Point element_offset, scroll;
        bool operator==(const Placement&) const = default;
    };
    std::optional<Placement> placed_;
    float placed_item_height_ = 0;
    Hitbox hitbox_;
    HitboxId thumb_;  // the overlay thumb's, while the items overflow
};

inline UniformList uniform_list(ElementId id, size_t count, UniformList::RenderFn render) {
    return UniformList(std::move(id), count, std::move(render));
}

}  // namespace ui

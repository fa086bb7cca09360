#include "ui/element/uniform_list.h"

#include <algorithm>
#include <cmath>

#include "ui/element/scrollbar.h"
#include "ui/element/window.h"
#include "ui/element/window_focus.h"

namespace ui {

std::pair<size_t, size_t> UniformList::visible_range(size_t count, float item_height, float height, float offset) {
    if (count == 0 || item_height <= 0) return {0, 0};
    const float top = std::max(0.0f, -offset);
    size_t begin = std::min(count, static_cast<size_t>(std::floor(top / item_height)));
    size_t end = std::min(count, static_cast<size_t>(std::ceil((top + height) / item_height)));
    return {begin, std::max(begin, end)};
}

void UniformListScrollHandle::scroll_pages(int pages) {
    const float h = state_->item_height;
    ScrollHandle& scroll = state_->scroll;
    if (!(h > 0) || pages == 0) return;
    const float page = std::max(1.0f, std::floor(scroll.bounds().size.height / h));
    const float top = std::round(-scroll.offset().y / h);
    scroll.set_offset({scroll.offset().x, -(top + page * static_cast<float>(pages)) * h});
}

LayoutId UniformList::request_layout(Window& window, App&) {
    LayoutStyle ls = style_.layout;
    ls.overflow_y = Overflow::Scroll;
    auto_height_ = ls.height.is_auto();
    if (!auto_height_) return window.request_layout(ls, {});
    const float item_h =
        window.element_state<Measured>(*window.current_global_id(), [] { return Measured{}; }).item_height;
    const float content_h = item_h * static_cast<float>(count_);
    return window.request_measured_layout(ls, [content_h](KnownSize known, AvailableSize available) {
        float w = known.width ? *known.width : available.width.is_definite() ? available.width.value : 0;
        return Size{w, content_h};
    });
}

void UniformList::prepaint(Bounds bounds, Window& window, App& app) {
    hitbox_ = window.insert_hitbox(bounds);
    // A handle of the list's own lives in element state, touched each frame:
    // also a kept list keeps its scroll offset for the next layout.
    if (!handle_ || own_handle_) {
        handle_ = window.element_state<UniformListScrollHandle>(*window.current_global_id(),
                                                                [] { return UniformListScrollHandle(); });
        own_handle_ = true;
    }
    auto& st = *handle_->state_;
    // The same list prepainted again (a cached view kept from an earlier
    // frame): its count and rows are as they were, so while nothing that
    // places them moved, the rows made then are prepainted as they are.
    const Placement placement{bounds, window.content_mask(), window.element_offset(), st.scroll.offset()};
    if (placed_ && *placed_ == placement && !st.pending) {
        window.keep_states(item_states_);
        st.item_height = placed_item_height_;
        st.scroll.update(bounds, {0, placed_item_height_ * static_cast<float>(count_) - bounds.size.height});
        window.with_content_mask(bounds, [&] {
            window.with_element_offset(Point{} - window.element_offset(), [&] {
                for (AnyElement& item : items_) item.prepaint(window, app);
            });
        });
        thumb_ = scrollbar::insert_thumb(window, st.scroll, {.vertical = true});
        return;
    }
    placed_.reset();
    // What the rows read of element state when made (a row's cut, its focus)
    // must outlive the frames that only prepaint them again.
    item_states_.clear();
    const Window::StateNote noting(window, item_states_);
    const AvailableSize item_space{AvailableSpace::definite(bounds.size.width), AvailableSpace::max_content()};

    // The item height, from the first item at the list's width. That item is
    // kept for drawing, so no item is made twice a frame.
    float item_h = 0;
    AnyElement first;
    if (count_ > 0) {
        std::vector<AnyElement> made = render_(0, 1, window, app);
        if (!made.empty()) {
            first = std::move(made[0]);
            first.request_layout(window, app);
            window.compute_layout(first.layout_id(), item_space, {});
            item_h = window.layout_result(first.layout_id()).bounds.size.height;
        }
    }
    st.item_height = item_h;
    st.scroll.update(bounds, {0, item_h * static_cast<float>(count_) - bounds.size.height});
    bool remeasured = false;
    if (auto_height_) {
        Measured& m = window.element_state<Measured>(*window.current_global_id(), [] { return Measured{}; });
        if (m.item_height != item_h) {
            m.item_height = item_h;
            remeasured = true;
            window.request_relayout();
        }
    }

    if (st.pending && item_h > 0) {
        auto [index, strategy] = *st.pending;
        st.pending.reset();
        index = std::min(index, count_ > 0 ? count_ - 1 : 0);
        const float item_top = item_h * static_cast<float>(index);
        const float view_top = -st.scroll.offset().y;
        const float view_h = bounds.size.height;
        float top = view_top;
        switch (strategy) {
            case ScrollStrategy::Top: top = item_top; break;
            case ScrollStrategy::Bottom: top = item_top + item_h - view_h; break;
            case ScrollStrategy::Center: top = item_top + item_h / 2 - view_h / 2; break;
            case ScrollStrategy::Nearest:
                if (item_top < view_top)
                    top = item_top;
                else if (item_top + item_h > view_top + view_h)
                    top = item_top + item_h - view_h;
                break;
        }
        st.scroll.set_offset({0, -top});
    }

    // Only the part of the list inside the content mask can be seen.
    const Bounds mask = window.content_mask();
    const float view_top = std::clamp(mask.top() - bounds.top(), 0.0f, bounds.size.height);
    const float view_bottom = std::clamp(mask.bottom() - bounds.top(), view_top, bounds.size.height);
    auto [begin, end] = visible_range(count_, item_h, view_bottom - view_top, st.scroll.offset().y - view_top);
    // One item more at each end than can be seen (the first or the last item
    // of a list out of view below or above), so that Tab steps on from the
    // last item in view to the next, and Shift-Tab from the first to the one
    // before; each then scrolls into view. The list's first and last items are
    // made as well, wherever the list stands, so that Tab from before the list
    // comes to its first item and Shift-Tab from after it to its last.
    if (begin > 0) --begin;
    end = std::min(count_, end + 1);
    // The last item is asked for before the rows in view (their order on
    // screen is kept below): an owner that notes what was made last sees the rows.
    std::vector<AnyElement> last;
    if (end < count_ && !only_near_view_) last = render_(count_ - 1, count_, window, app);
    items_.clear();
    item_index_.clear();
    // Laid out already, when it was measured.
    const bool first_kept = static_cast<bool>(first);
    if (first_kept) {
        items_.push_back(std::move(first));
        item_index_.push_back(0);
    }
    const size_t rest = std::max<size_t>(begin, items_.size());
    if (rest < end) {
        std::vector<AnyElement> made = render_(rest, end, window, app);
        for (size_t i = 0; i < made.size(); ++i) {
            items_.push_back(std::move(made[i]));
            item_index_.push_back(rest + i);
        }
    }
    for (AnyElement& e : last) {
        items_.push_back(std::move(e));
        item_index_.push_back(count_ - 1);
    }
    window.with_content_mask(bounds, [&] {
        for (size_t i = 0; i < items_.size(); ++i) {
            // Far down a long list the offset and the item's place are both
            // millions of pixels, and in floats their sum, the item's place in
            // view, is off by a fraction of a pixel that differs from one item
            // to the next: a seam opens between items that should meet.
            const double in_view = static_cast<double>(st.scroll.offset().y) +
                                   static_cast<double>(item_h) * static_cast<double>(item_index_[i]);
            Point origin{bounds.origin.x, bounds.origin.y + static_cast<float>(in_view)};
            // Items are roots of their own: drop the scroll offsets around the list.
            window.with_element_offset(Point{} - window.element_offset(), [&] {
                const AvailableSize space{AvailableSpace::definite(bounds.size.width),
                                          AvailableSpace::definite(item_h)};
                if (i == 0 && first_kept) {
                    items_[i].compute_as_root(space, origin, window, app);
                } else {
                    items_[i].layout_as_root(space, origin, window, app);
                }
            });
        }
    });
    thumb_ = scrollbar::insert_thumb(window, st.scroll, {.vertical = true});
    // A height measured anew lays the frame out again: nothing is kept from it.
    if (!remeasured) placed_ = Placement{bounds, mask, window.element_offset(), st.scroll.offset()};
    placed_item_height_ = item_h;
}

void UniformList::paint(Bounds bounds, Window& window, App& app) {
    const ScrollHandle scroll = handle_->base();
    scrollbar::listen_to_wheel(window, scroll, {.vertical = true}, hitbox_.id, thumb_,
                               items_are_lines_ ? placed_item_height_ : 0);
    window.with_content_mask(bounds, [&] {
        const FocusOrder::Mark before = window.focus_order().mark();
        for (AnyElement& item : items_) item.paint(window, app);
        scrollbar::finish_area(window, scroll, bounds, {.vertical = true}, before, thumb_);
    });
}

}  // namespace ui

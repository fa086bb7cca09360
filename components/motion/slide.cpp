/*
 * Keeps, per element id, where each item of a row or column was laid out, and works out from that
 * the two spans a marker moves between. The lookup of the mark and the measuring callbacks share
 * one keyed state: the callbacks write bounds into it, the lookup reads them. A changed
 * measurement asks for another frame, so a mark that is absent because its item has no bounds yet
 * can appear on the next one.
 */
#include "components/motion/slide.h"

#include <algorithm>

#include "ui/app/windows.h"
#include "ui/base/log.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::motion::slide {

namespace {

std::string debug_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += fmt::format("{}\"{}\"", i ? ", " : "", items[i]);
    return out + "]";
}

}  // namespace

Result slide(const ui::ElementId& id, const std::vector<std::string>& items, const std::string& marked,
             ui::Window& window, ui::App& app) {
    auto e = ui::use_keyed_state<Slide>(window, id, app, [](ui::Context<Slide>&) { return Slide{}; });
    auto it = std::find(items.begin(), items.end(), marked);
    return e.update(app, [&](Slide& s, ui::Context<Slide>&) -> Result {
        // Slots belong to indexes, not to names: a different item count drops every measurement,
        // while an equal count keeps them until the items are measured again.
        if (s.slots.size() != items.size()) s.slots.assign(items.size(), Slot{});
        if (it == items.end()) {
            ui::log::error("nuvo_component::motion::slide", "slide {}: no item {} among {}; nothing marked", id, marked,
                           debug_list(items));
            return {e, std::nullopt};
        }
        size_t i = static_cast<size_t>(it - items.begin());
        // The first marking counts too: it gives generation 1 and no earlier span, so the mark
        // starts and ends at the same place.
        if (s.marked != marked) {
            s.from.reset();
            if (s.marked) {
                auto prev = std::find(items.begin(), items.end(), *s.marked);
                if (prev != items.end()) {
                    const Slot& p = s.slots[static_cast<size_t>(prev - items.begin())];
                    if (p.measured) s.from = Span{p.offset, p.size};
                }
            }
            s.marked = marked;
            ++s.generation;
        }
        const Slot& to = s.slots[i];
        if (!to.measured) return {e, std::nullopt};
        Span t{to.offset, to.size};
        return {e, Mark{s.from.value_or(t), t, s.generation}};
    });
}

Measure measure_item(ui::Entity<Slide> slide, size_t index, Axis axis) {
    return [slide, index, axis](ui::Bounds b, ui::Window& w, ui::App& app) {
        bool changed = slide.update(app, [&](Slide& s, ui::Context<Slide>& cx) {
            if (index >= s.slots.size()) return false;
            bool h = axis == Axis::Horizontal;
            // Relative to the stored origin: an item at 130 with the origin at 100 is kept as 30.
            float offset = (h ? b.origin.x : b.origin.y) - s.origin;
            float size = h ? b.size.width : b.size.height;
            Slot& slot = s.slots[index];
            // Unchanged bounds stop here; otherwise every measurement would ask for yet another
            // frame.
            if (slot.measured && slot.offset == offset && slot.size == size) return false;
            slot = Slot{true, offset, size};
            cx.notify();
            return true;
        });
        if (changed) ui::request_animation_frame(w);
    };
}

Measure measure_track(ui::Entity<Slide> slide, Coordinate c) {
    return [slide, c](ui::Bounds b, ui::Window& w, ui::App& app) {
        float v = c == Coordinate::X       ? b.origin.x
                  : c == Coordinate::Y     ? b.origin.y
                  : c == Coordinate::Width ? b.size.width
                                           : b.size.height;
        bool changed = slide.update(app, [&](Slide& s, ui::Context<Slide>& cx) {
            if (s.origin == v) return false;
            s.origin = v;
            cx.notify();
            return true;
        });
        if (changed) ui::request_animation_frame(w);
    };
}

}  // namespace nuvo_component::motion::slide

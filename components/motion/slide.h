#pragma once
// The bookkeeping of a sliding marker over a row (or column) of items: where each
// item was laid out and, when the marked item changes, where the marker comes
// from and goes to. The timing of the movement is the caller's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/app/entity.h"
#include "ui/element/element.h"

namespace nuvo_component::motion::slide {

struct Slot {
    bool measured = false;
    float offset = 0;
    float size = 0;
};

struct Span {
    float offset = 0;
    float size = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

struct Slide {
    std::vector<Slot> slots;
    std::optional<std::string> marked;
    uint64_t generation = 0;
    std::optional<Span> from;
    float origin = 0;
};

struct Mark {
    Span from;
    Span to;
    uint64_t generation = 0;
};

struct Result {
    ui::Entity<Slide> state;
    std::optional<Mark> mark;
};

Result slide(const ui::ElementId& id, const std::vector<std::string>& items, const std::string& marked,
             ui::Window& window, ui::App& app);

enum class Axis : uint8_t { Horizontal, Vertical };
enum class Coordinate : uint8_t { X, Y, Width, Height };

using Measure = std::function<void(ui::Bounds, ui::Window&, ui::App&)>;
Measure measure_item(ui::Entity<Slide> slide, size_t index, Axis axis);
Measure measure_track(ui::Entity<Slide> slide, Coordinate coordinate);

}  // namespace nuvo_component::motion::slide

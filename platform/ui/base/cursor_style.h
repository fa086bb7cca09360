#pragma once
// The pointer's shape over a part of a window.

#include <cstdint>

namespace ui {

enum class CursorStyle : uint8_t {
    Arrow,
    IBeam,
    PointingHand,
    Crosshair,
    ClosedHand,
    OpenHand,
    NotAllowed,
    ResizeLeftRight,
    ResizeUpDown,
    ResizeUpLeftDownRight,
    ResizeUpRightDownLeft,
    ResizeColumn,
    ResizeRow,
    Hidden,
};

}  // namespace ui

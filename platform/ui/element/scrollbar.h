#pragma once
// The thin overlay scrollbar: a rounded thumb along the right edge of an area
// whose content is taller than the area, showing that it scrolls, how much of
// it is in view and where. Scrolling divs and uniform lists paint one over
// their content while it overflows, and its thumb drags as the terminal's
// scrollbar does, which has the same look: a left press on the thumb takes
// hold of it, and until the release the content follows the pointer so that
// the thumb stays under it. A press on the track beside the thumb is the
// content's, as in the terminal: there is no paging.
//
// The thumb is the text colour in force where it is drawn, faint, so that it
// follows light and dark themes without the framework knowing a palette.
//
// The wheel over an area moves its content too, a notch three lines of the
// text the area shows: one rule for every scroll area, here. An area whose
// content is rows, each a line of its own (a diff's lines), takes its rows
// for those lines.

#include "ui/base/color.h"
#include "ui/base/geometry.h"
#include "ui/element/hitbox.h"
#include "ui/element/scroll.h"
#include "ui/element/window_focus.h"

namespace ui {
class Window;
}

namespace ui::scrollbar {

// In rems: the track along the edge, the thumb at its inner side (the rest of
// the track is space between the thumb and the edge), and the shortest thumb,
// however long the content.
inline constexpr float kTrackWidth = 0.75f;
inline constexpr float kTrackInset = 0.1875f;
inline constexpr float kThumbWidth = 0.375f;
inline constexpr float kShortestThumb = 1.5f;
// The thumb's alpha, a multiple of the text colour's; brighter under the
// pointer, and while it is dragged.
inline constexpr float kThumbAlpha = 0.22f;
inline constexpr float kHoveredThumbAlpha = 0.42f;

// The thumb along a track `track` px long, when a `share` (0 to 1) of the
// content is in view and the view stands `progress` of the way from the start
// (0) to the end (1): `length` px, never shorter than the shortest thumb nor
// longer than the track, beginning `start` px into the track.
struct Thumb {
    float start = 0;
    float length = 0;
};
Thumb thumb(float track, float share, float progress, float rem);

// Which axes an area scrolls along.
struct Axes {
    bool horizontal = false;
    bool vertical = false;
};

// What a scroll area does, in the order of its frame:
//
// Prepaint, once its content has prepainted: the thumb's hitbox, above the
// content, so that what lies beneath the thumb is neither hovered nor pressed
// through it. An invalid id while the area does not scroll vertically or
// nothing overflows.
HitboxId insert_thumb(Window& window, const ScrollHandle& handle, Axes scrolls);

// Paint, before its content (an area inside takes the wheel first): the wheel
// over the area (`area`) or its thumb moves the content along the axes it
// scrolls, a notch kLinesPerNotch lines of the text style in force. With a
// `row` height, the lines are the area's rows instead: notches move whole
// rows, each move ending with a row at the area's top, and what a part of a
// notch (a fine wheel's) falls short of a row waits for the next. Touchpad
// pixels move as they come either way.
void listen_to_wheel(Window& window, ScrollHandle handle, Axes scrolls, HitboxId area, HitboxId thumb, float row = 0);

// Paint, once the content has painted (`before`: the focus order's mark from
// before the content). An element inside that Tab just focused comes into
// view, once: the user may scroll it away again. Then the thumb, when the area
// scrolls vertically, brighter while hovered or held, and its drag: the press
// on it, the moves and the release reach nothing in the content.
void finish_area(Window& window, ScrollHandle handle, Bounds viewport, Axes scrolls, const FocusOrder::Mark& before,
                 HitboxId thumb);

}  // namespace ui::scrollbar

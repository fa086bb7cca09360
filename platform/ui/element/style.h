/*
 * Holds the style data of an element and the chainable setters that fill it in. Each setter in
 * Styled writes straight into the Style its derived class hands out, so calls take effect in order
 * and a later one replaces what an earlier one wrote to the same field. Text setters write to a
 * refinement inside Style, which is laid over a full TextStyle with apply_to to give the values in
 * force. StyleRefinement offers the same setters over a Style that someone else owns.
 */
#pragma once
// An element's style: its layout half (layout/style.h) plus how it is painted
// (background, borders, radii, shadows, opacity, cursor) and the text style its
// subtree inherits. Text properties are refinements: only what is set overrides
// the inherited value.

#include <optional>
#include <string>
#include <vector>

#include "ui/base/color.h"
#include "ui/base/cursor_style.h"
#include "ui/element/layout/style.h"
#include "ui/text/font.h"
#include "ui/text/line_layout.h"

namespace ui {

enum class TextAlign : uint8_t { Left, Center, Right };
enum class WhiteSpace : uint8_t { Normal, Nowrap };

struct BoxShadowStyle {
    Hsla color;
    Point offset;
    float blur_radius = 0;
    float spread_radius = 0;
};

// The resolved text style in force at an element.
struct TextStyle {
    std::string font_family = "IBM Plex Sans";
    FontFeatures font_features;
    std::vector<std::string> font_fallbacks;
    FontWeight font_weight;
    FontStyle font_style = FontStyle::Normal;
    // One rem, so an untouched style follows the root size: with a rem of 16 it is 16 px.
    Length font_size = rems(1);
    // Gives the same result as an automatic line height, which line_height_px also takes as 1.3
    // times the font size: 20.8 px at 16 px. A change to one default leaves the other as it was.
    Length line_height = relative(1.3f);  // a fraction multiplies the font size
    Hsla color{0, 0, 0, 1};
    // Empty means that to_run sets no background on the run.
    std::optional<Hsla> background;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;
    TextAlign align = TextAlign::Left;
    WhiteSpace white_space = WhiteSpace::Normal;

    // `rem` is the root font size in pixels. The result is not rounded or clamped.
    float font_size_px(float rem) const;
    float line_height_px(float rem) const;
    // The values are passed by position, so their order has to follow the members of Font.
    Font font() const { return {font_family, font_features, font_fallbacks, font_weight, font_style}; }
    // A run of `len` bytes in this style.
    TextRun to_run(size_t len) const;
    // Compares member by member, so a field added to this struct takes part without further work,
    // provided its type has an equality operator.
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The optional counterpart of TextStyle: an empty field means "keep the inherited value". A field
// added here also needs its line in empty(), apply_to() and merge(); without them a refinement
// that sets only that field would report itself empty, or its value would be dropped on the way to
// the resolved style.
struct TextStyleRefinement {
    std::optional<std::string> font_family;
    std::optional<FontFeatures> font_features;
    std::optional<std::vector<std::string>> font_fallbacks;
    std::optional<FontWeight> font_weight;
    std::optional<FontStyle> font_style;
    std::optional<Length> font_size;
    std::optional<Length> line_height;
    std::optional<Hsla> color;
    // Empty leaves the inherited background as it is, so a refinement can replace a background but
    // not take it away; a fully transparent colour is the nearest it can express. Underline and
    // strikethrough likewise can be replaced but not removed.
    std::optional<Hsla> background;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;
    std::optional<TextAlign> align;
    std::optional<WhiteSpace> white_space;

    // True when no field is set, in which case apply_to() and merging this into another change
    // nothing.
    bool empty() const;
    // Overwrites the set fields in place and leaves the others, so the style passed in should
    // already hold the inherited values.
    void apply_to(TextStyle& s) const;
    // Later refinements win field by field.
    void merge(const TextStyleRefinement& over);
};

// The box properties are plain values with defaults, so from the Style alone one cannot tell a
// default from the same value set on purpose. Only the text half, the background and the cursor
// record whether they were set.
struct Style {
    LayoutStyle layout;
    std::optional<Hsla> background;
    // Fully transparent at first. The border setters change widths only and leave this alone, so a
    // border's colour has to be given separately.
    Hsla border_color{0, 0, 0, 0};
    CornerLengths corner_radii;  // automatic counts as 0
    std::vector<BoxShadowStyle> box_shadows;
    // Stored as given: the setter does not clamp it to the range 0 to 1.
    float opacity = 1;
    std::optional<CursorStyle> cursor;
    TextStyleRefinement text;
    bool visible = true;  // invisible: laid out but not painted
};

// Fluent style setters shared by every styled element (div, text, svg, img,
// canvas) and by the refinement callbacks of hover/active/focus styles.
// `Derived` provides `Style& style()`.
template <class Derived>
class Styled {
public:
    // ---- display and flex ----
    Derived& block() {
        // The display setters share one field, so the last call decides: flex().block() ends up as
        // block.
        return set([](Style& s) { s.layout.display = DisplayMode::Block; });
    }
    Derived& flex() {
        return set([](Style& s) { s.layout.display = DisplayMode::Flex; });
    }
    Derived& grid() {
        return set([](Style& s) { s.layout.display = DisplayMode::Grid; });
    }
    Derived& hidden() {
        // Takes the element out through its display mode, unlike invisible(), which leaves the
        // display mode alone. Because the mode is overwritten, a later flex(), grid() or block()
        // undoes this.
        return set([](Style& s) { s.layout.display = DisplayMode::None; });
    }
    Derived& invisible() {
        // There is no setter for the way back; code that needs it writes `visible` through
        // style().
        return set([](Style& s) { s.visible = false; });
    }
    // The four direction setters go through dir(), which switches the display to flex as well, so
    // flex() is not needed beside them. For the same reason hidden().flex_row() ends up displayed,
    // while flex_row().hidden() stays hidden.
    Derived& flex_row() { return dir(FlexDirection::Row); }
    Derived& flex_col() { return dir(FlexDirection::Column); }
    Derived& flex_row_reverse() { return dir(FlexDirection::RowReverse); }
    Derived& flex_col_reverse() { return dir(FlexDirection::ColumnReverse); }
    Derived& flex_wrap() {
        // Changes the wrapping only; unlike the direction setters it does not make the element a
        // flex container.
        return set([](Style& s) { s.layout.flex_wrap = FlexWrap::Wrap; });
    }
    Derived& flex_wrap_reverse() {
        return set([](Style& s) { s.layout.flex_wrap = FlexWrap::WrapReverse; });
    }
    Derived& flex_nowrap() {
        return set([](Style& s) { s.layout.flex_wrap = FlexWrap::NoWrap; });
    }
    Derived& flex_grow(float g = 1) {
        return set([g](Style& s) { s.layout.flex_grow = g; });
    }
    Derived& flex_shrink(float v = 1) {
        return set([v](Style& s) { s.layout.flex_shrink = v; });
    }
    Derived& flex_none() {
        // Fixes the item at its basis by stopping both growth and shrinking. The basis itself is
        // left as it was, in contrast to flex_1().
        return set([](Style& s) {
            s.layout.flex_grow = 0;
            s.layout.flex_shrink = 0;
        });
    }
    Derived& flex_shrink_0() { return flex_shrink(0); }
    Derived& flex_basis(Length l) {
        return set([l](Style& s) { s.layout.flex_basis = l; });
    }
    // grow and shrink from a zero basis
    Derived& flex_1() {
        return set([](Style& s) {
            s.layout.flex_grow = 1;
            s.layout.flex_shrink = 1;
            // Replaces a basis set earlier, so flex_basis() must come after flex_1() to have an
            // effect.
            s.layout.flex_basis = px(0);
        });
    }
    // The items_ setters write align_items, which a container applies to its children; the self_
    // setters write align_self on the child itself.
    Derived& items_start() { return items(AlignItems::Start); }
    Derived& items_end() { return items(AlignItems::End); }
    Derived& items_center() { return items(AlignItems::Center); }
    Derived& items_stretch() { return items(AlignItems::Stretch); }
    Derived& items_baseline() { return items(AlignItems::Baseline); }
    Derived& self_start() { return self(AlignItems::Start); }
    Derived& self_end() { return self(AlignItems::End); }
    Derived& self_center() { return self(AlignItems::Center); }
    Derived& self_stretch() { return self(AlignItems::Stretch); }
    Derived& justify_start() { return justify(Distribute::Start); }
    Derived& justify_end() { return justify(Distribute::End); }
    Derived& justify_center() { return justify(Distribute::Center); }
    Derived& justify_between() { return justify(Distribute::SpaceBetween); }
    Derived& justify_around() { return justify(Distribute::SpaceAround); }
    Derived& justify_evenly() { return justify(Distribute::SpaceEvenly); }
    Derived& content_start() { return content(Distribute::Start); }
    Derived& content_end() { return content(Distribute::End); }
    Derived& content_center() { return content(Distribute::Center); }
    Derived& content_between() { return content(Distribute::SpaceBetween); }
    Derived& content_stretch() { return content(Distribute::Stretch); }
    Derived& gap(Length l) {
        // One length for both axes. A gap_x() or gap_y() called afterwards changes its own axis
        // only.
        return set([l](Style& s) { s.layout.column_gap = s.layout.row_gap = l; });
    }
    Derived& gap_x(Length l) {
        return set([l](Style& s) { s.layout.column_gap = l; });
    }
    Derived& gap_y(Length l) {
        return set([l](Style& s) { s.layout.row_gap = l; });
    }
    Derived& grid_cols(uint16_t n) {
        return set([n](Style& s) {
            // Asking for columns also turns the element into a grid. grid_rows() does not, so rows
            // alone need grid() beside them.
            s.layout.display = DisplayMode::Grid;
            s.layout.grid_columns = n;
        });
    }
    Derived& grid_rows(uint16_t n) {
        return set([n](Style& s) { s.layout.grid_rows = n; });
    }

    // ---- size ----
    Derived& w(Length l) {
        return set([l](Style& s) { s.layout.width = l; });
    }
    Derived& h(Length l) {
        return set([l](Style& s) { s.layout.height = l; });
    }
    Derived& size(Length l) {
        // Overwrites both width and height, so size(px(20)).w(px(40)) gives 40 by 20, whereas the
        // reverse order gives 20 by 20. The minimum and maximum sizes are separate fields and
        // stay.
        return set([l](Style& s) { s.layout.width = s.layout.height = l; });
    }
    Derived& w_full() { return w(full()); }
    Derived& h_full() { return h(full()); }
    Derived& size_full() { return size(full()); }
    Derived& min_w(Length l) {
        return set([l](Style& s) { s.layout.min_width = l; });
    }
    Derived& min_h(Length l) {
        return set([l](Style& s) { s.layout.min_height = l; });
    }
    Derived& max_w(Length l) {
        return set([l](Style& s) { s.layout.max_width = l; });
    }
    Derived& max_h(Length l) {
        return set([l](Style& s) { s.layout.max_height = l; });
    }

    // ---- spacing (negative margins allowed) ----
    Derived& p(Length l) {
        // Sets all four sides, so the side setters have to follow it: p(px(8)).pt(px(2)) leaves 2
        // on top and 8 elsewhere, but pt(px(2)).p(px(8)) gives 8 all round. Margins, insets,
        // borders and corner radii work the same way.
        return set([l](Style& s) { s.layout.padding = EdgeLengths::all(l); });
    }
    Derived& padding_x(Length l) {
        return set([l](Style& s) { s.layout.padding.left = s.layout.padding.right = l; });
    }
    Derived& padding_y(Length l) {
        return set([l](Style& s) { s.layout.padding.top = s.layout.padding.bottom = l; });
    }
    Derived& pt(Length l) {
        return set([l](Style& s) { s.layout.padding.top = l; });
    }
    Derived& pr(Length l) {
        return set([l](Style& s) { s.layout.padding.right = l; });
    }
    Derived& pb(Length l) {
        return set([l](Style& s) { s.layout.padding.bottom = l; });
    }
    Derived& pl(Length l) {
        return set([l](Style& s) { s.layout.padding.left = l; });
    }
    Derived& m(Length l) {
        return set([l](Style& s) { s.layout.margin = EdgeLengths::all(l); });
    }
    Derived& margin_x(Length l) {
        return set([l](Style& s) { s.layout.margin.left = s.layout.margin.right = l; });
    }
    Derived& margin_y(Length l) {
        return set([l](Style& s) { s.layout.margin.top = s.layout.margin.bottom = l; });
    }
    Derived& mt(Length l) {
        return set([l](Style& s) { s.layout.margin.top = l; });
    }
    Derived& mr(Length l) {
        return set([l](Style& s) { s.layout.margin.right = l; });
    }
    Derived& mb(Length l) {
        return set([l](Style& s) { s.layout.margin.bottom = l; });
    }
    Derived& ml(Length l) {
        return set([l](Style& s) { s.layout.margin.left = l; });
    }

    // ---- position ----
    Derived& relative() {
        return set([](Style& s) { s.layout.position = Position::Relative; });
    }
    Derived& absolute() {
        return set([](Style& s) { s.layout.position = Position::Absolute; });
    }
    Derived& inset(Length l) {
        // Sets the four offsets but not the position mode, so absolute() has to be called as well
        // where the element should leave the flow.
        return set([l](Style& s) { s.layout.inset = EdgeLengths::all(l); });
    }
    Derived& top(Length l) {
        return set([l](Style& s) { s.layout.inset.top = l; });
    }
    Derived& right(Length l) {
        return set([l](Style& s) { s.layout.inset.right = l; });
    }
    Derived& bottom(Length l) {
        return set([l](Style& s) { s.layout.inset.bottom = l; });
    }
    Derived& left(Length l) {
        return set([l](Style& s) { s.layout.inset.left = l; });
    }

    // ---- overflow ----
    Derived& overflow_hidden() {
        // Hides overflow on both axes; the two setters below touch one axis and leave the other as
        // it was.
        return set([](Style& s) { s.layout.overflow_x = s.layout.overflow_y = Overflow::Hidden; });
    }
    Derived& overflow_x_hidden() {
        return set([](Style& s) { s.layout.overflow_x = Overflow::Hidden; });
    }
    Derived& overflow_y_hidden() {
        return set([](Style& s) { s.layout.overflow_y = Overflow::Hidden; });
    }

    // ---- paint ----
    Derived& bg(Hsla c) {
        return set([c](Style& s) { s.background = c; });
    }
    // Widths are plain floats, not a Length, so they carry no unit that could scale with the rem
    // as padding and margins can.
    Derived& border(float width) {
        return set([width](Style& s) { s.layout.border = Edges::all(width); });
    }
    Derived& border_t(float w) {
        return set([w](Style& s) { s.layout.border.top = w; });
    }
    Derived& border_r(float w) {
        return set([w](Style& s) { s.layout.border.right = w; });
    }
    Derived& border_b(float w) {
        return set([w](Style& s) { s.layout.border.bottom = w; });
    }
    Derived& border_l(float w) {
        return set([w](Style& s) { s.layout.border.left = w; });
    }
    Derived& border_color(Hsla c) {
        return set([c](Style& s) { s.border_color = c; });
    }
    Derived& rounded(Length r) {
        return set([r](Style& s) { s.corner_radii = CornerLengths::all(r); });
    }
    Derived& rounded_tl(Length r) {
        return set([r](Style& s) { s.corner_radii.top_left = r; });
    }
    Derived& rounded_tr(Length r) {
        return set([r](Style& s) { s.corner_radii.top_right = r; });
    }
    Derived& rounded_br(Length r) {
        return set([r](Style& s) { s.corner_radii.bottom_right = r; });
    }
    Derived& rounded_bl(Length r) {
        return set([r](Style& s) { s.corner_radii.bottom_left = r; });
    }
    Derived& shadow(std::vector<BoxShadowStyle> shadows) {
        // Replaces the whole list instead of adding to it, so several shadows go into one call.
        // The vector is moved into the closure but copied into the style, because the captures of
        // a lambda that is not mutable are const.
        return set([sh = std::move(shadows)](Style& s) { s.box_shadows = sh; });
    }
    Derived& opacity(float o) {
        return set([o](Style& s) { s.opacity = o; });
    }
    Derived& cursor(CursorStyle c) {
        return set([c](Style& s) { s.cursor = c; });
    }
    Derived& cursor_pointer() { return cursor(CursorStyle::PointingHand); }

    // ---- inherited text style ----
    Derived& font_family(std::string f) {
        // From here to line_through() the setters fill the optional fields of `text`. Calling one
        // marks the field as set even when the value equals the default, so it overrides what is
        // inherited.
        return set([f = std::move(f)](Style& s) { s.text.font_family = f; });
    }
    Derived& font_features(FontFeatures f) {
        return set([f = std::move(f)](Style& s) { s.text.font_features = f; });
    }
    Derived& font_weight(FontWeight w) {
        return set([w](Style& s) { s.text.font_weight = w; });
    }
    Derived& italic() {
        return set([](Style& s) { s.text.font_style = FontStyle::Italic; });
    }
    Derived& text_size(Length l) {
        return set([l](Style& s) { s.text.font_size = l; });
    }
    Derived& line_height(Length l) {
        return set([l](Style& s) { s.text.line_height = l; });
    }
    Derived& text_color(Hsla c) {
        return set([c](Style& s) { s.text.color = c; });
    }
    Derived& text_bg(Hsla c) {
        // The background of the text runs, carried there by to_run(); bg() sets the background of
        // the element's box instead.
        return set([c](Style& s) { s.text.background = c; });
    }
    Derived& text_left() {
        return set([](Style& s) { s.text.align = TextAlign::Left; });
    }
    Derived& text_center() {
        return set([](Style& s) { s.text.align = TextAlign::Center; });
    }
    Derived& text_right() {
        return set([](Style& s) { s.text.align = TextAlign::Right; });
    }
    Derived& whitespace_nowrap() {
        return set([](Style& s) { s.text.white_space = WhiteSpace::Nowrap; });
    }
    // Called without an argument it still sets the field, to a default UnderlineStyle, and so
    // turns the underline on. line_through() does the same for the strikethrough.
    Derived& underline(UnderlineStyle u = {}) {
        return set([u](Style& s) { s.text.underline = u; });
    }
    Derived& line_through(StrikethroughStyle st = {}) {
        return set([st](Style& s) { s.text.strikethrough = st; });
    }

private:
    // The one path by which the setters here reach the style: `f` runs at once, before this
    // returns, so a closure need not outlive the call. Returning Derived& keeps the concrete type
    // through a chain, so the derived class's own methods can follow a setter.
    template <class F>
    Derived& set(F&& f) {
        // Valid only if the object really is a Derived, that is, if a class X inherits Styled<X>.
        // Its style() must also be accessible from this base and return a reference, or the writes
        // would not reach the element.
        Derived& d = static_cast<Derived&>(*this);
        f(d.style());
        return d;
    }
    Derived& dir(FlexDirection d) {
        return set([d](Style& s) {
            // A direction means nothing outside a flex container, so the display follows it here,
            // replacing whatever was set before.
            s.layout.display = DisplayMode::Flex;
            s.layout.flex_direction = d;
        });
    }
    Derived& items(AlignItems a) {
        return set([a](Style& s) { s.layout.align_items = a; });
    }
    Derived& self(AlignItems a) {
        return set([a](Style& s) { s.layout.align_self = a; });
    }
    Derived& justify(Distribute d) {
        return set([d](Style& s) { s.layout.justify_content = d; });
    }
    Derived& content(Distribute d) {
        return set([d](Style& s) { s.layout.align_content = d; });
    }
};

// A style being refined by a hover, active, focus or group-hover callback.
class StyleRefinement : public Styled<StyleRefinement> {
public:
    // Writes land in `s` as each setter runs; nothing is gathered to be applied later. Only the
    // fields a callback touches change, so the style passed in should already hold the base values
    // to refine.
    explicit StyleRefinement(Style& s) : style_(&s) {}
    Style& style() { return *style_; }

private:
    // Not owned: the Style must outlive this object. A copy points to the same Style, so changes
    // made through either are seen by both.
    Style* style_;
};

}  // namespace ui

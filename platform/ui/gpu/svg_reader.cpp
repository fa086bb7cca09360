/*
 * Parses a strict subset of SVG into a flat Picture of outlines, paints and matrices. Reader walks
 * the text once, recursing through elements and handing each child a copy of the inherited Style
 * and the combined Matrix; shapes become Move, Line, Cubic and Close segments through
 * OutlineBuilder. Transforms are stored beside the outlines, not applied to them. An element or
 * attribute outside the subset fails the read, so the caller can try something else, whereas bad
 * path data or points just end that outline early. Clip references are resolved after the last
 * element, and the document's text must outlive the Reader.
 */
#include "ui/gpu/svg_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>

namespace ui::svg_reader {

namespace {

// Icons and drawings are a few kilobytes; these bounds keep a hostile
// document from costing more than a complete library would.
constexpr size_t kMaxDocument = 1 << 20;
constexpr size_t kMaxShapes = 4096;
// Applied inside a single path or point list as it grows, and again to the document's running
// total.
constexpr size_t kMaxSegments = 1 << 18;
// Groups are read by recursion, so this bounds the stack as well as the work.
constexpr int kMaxDepth = 32;

// These tests compare plain ASCII ranges, so the locale has no influence and bytes above 127
// belong to none of them.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// A cursor over text that reads SVG's numbers, flags and separators.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}

    bool at_end() const { return i_ >= s_.size(); }
    // Gives '\0' at the end, so callers can compare the result without testing at_end() first.
    char peek() const { return at_end() ? '\0' : s_[i_]; }
    // Does not test for the end; call it once peek() has shown a character to step over.
    void advance() { ++i_; }
    void skip_space() {
        while (!at_end() && is_space(s_[i_])) ++i_;
    }
    // Spaces with at most one comma among them.
    void skip_separator() {
        skip_space();
        // A second comma is left in place, so "1,,2" makes the next number() fail.
        if (peek() == ',') {
            ++i_;
            skip_space();
        }
    }
    // Only a hint from one character: a lone "-" passes here and then fails in number().
    bool starts_number() const {
        char c = peek();
        return is_digit(c) || c == '.' || c == '-' || c == '+';
    }

    // sign? (digits ('.' digits?)? | '.' digits) exponent?; finite only.
    std::optional<double> number() {
        // The scan runs on j, and i_ moves only on success, so a failed call leaves the cursor
        // where it was.
        const size_t start = i_;
        size_t j = i_;
        if (j < s_.size() && (s_[j] == '-' || s_[j] == '+')) ++j;
        const size_t mantissa = j;
        // Counts digits on both sides of the point, so "5." and ".5" are numbers but "." is not.
        size_t digits = 0;
        while (j < s_.size() && is_digit(s_[j])) ++j, ++digits;
        // One point per number: "1.5.5" reads as 1.5, and the next call reads .5, as compact path
        // data needs.
        if (j < s_.size() && s_[j] == '.') {
            ++j;
            while (j < s_.size() && is_digit(s_[j])) ++j, ++digits;
        }
        if (digits == 0) return std::nullopt;
        if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
            // The exponent is taken only if a digit follows. In "2em" the number is 2 and "em"
            // stays unread, which lets length() refuse the unit.
            size_t k = j + 1;
            if (k < s_.size() && (s_[k] == '-' || s_[k] == '+')) ++k;
            if (k < s_.size() && is_digit(s_[k])) {
                while (k < s_.size() && is_digit(s_[k])) ++k;
                j = k;
            }
        }
        double value = 0;
        const char* first = s_.data() + mantissa;
        // from_chars accepts no leading plus, so parsing starts after the sign and the sign is
        // applied at the end. It ignores the locale, and a value out of range such as 1e999 is
        // refused.
        auto [end, ec] = std::from_chars(first, s_.data() + j, value);
        if (ec != std::errc{} || end != s_.data() + j || !std::isfinite(value)) return std::nullopt;
        i_ = j;
        return s_[start] == '-' ? -value : value;
    }

    // Takes exactly one character, because arc flags may be run together: in "0110" the flags are
    // 0 and 1 and the next number is 10.
    std::optional<bool> flag() {
        char c = peek();
        if (c != '0' && c != '1') return std::nullopt;
        ++i_;
        return c == '1';
    }

private:
    std::string_view s_;
    size_t i_ = 0;
};

// ---- path data ----

class OutlineBuilder {
public:
    // Appends to the caller's vector, which should start empty: empty() looks at the vector, not
    // at what this builder added.
    explicit OutlineBuilder(std::vector<Segment>& out) : out_(out) {}

    Vec current() const { return current_; }
    bool empty() const { return out_.empty(); }

    void move_to(Vec p) {
        out_.push_back({Segment::Kind::Move, {p}});
        current_ = start_ = p;
        open_ = true;
    }
    void line_to(Vec p) {
        // After "M0 0 L10 0 Z", a further "L5 5" first gets a Move to (0, 0), so every line and
        // curve belongs to an open subpath.
        reopen();
        out_.push_back({Segment::Kind::Line, {p}});
        current_ = p;
    }
    void cubic_to(Vec a, Vec b, Vec p) {
        reopen();
        out_.push_back({Segment::Kind::Cubic, {a, b, p}});
        current_ = p;
    }
    void quad_to(Vec c, Vec p) {
        const Vec f = current_;
        // Raises the curve to a cubic of the same shape, each control point two thirds of the way
        // from an end to c. From (0, 0) through (3, 3) to (6, 0) the controls are (2, 2) and (4,
        // 2).
        cubic_to({f.x + 2.0 / 3 * (c.x - f.x), f.y + 2.0 / 3 * (c.y - f.y)},
                 {p.x + 2.0 / 3 * (c.x - p.x), p.y + 2.0 / 3 * (c.y - p.y)}, p);
    }
    void close() {
        // A repeated close adds nothing, and neither does a close before any move, so an empty
        // polygon keeps an empty outline.
        if (!open_) return;
        out_.push_back({Segment::Kind::Close, {}});
        current_ = start_;
        open_ = false;
    }
    void arc_to(double rx, double ry, double degrees, bool large, bool sweep, Vec to);

private:
    // Drawing on after a close starts a new subpath where the last one began.
    void reopen() {
        if (!open_) move_to(current_);
    }

    std::vector<Segment>& out_;
    // start_ is the point of the last Move, where the current point returns on Close.
    Vec current_, start_;
    bool open_ = false;
};

// Signed angle from u to v in radians, between -pi and pi, positive when turning from the x axis
// towards the y axis.
double angle_between(Vec u, Vec v) { return std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y); }

// The endpoint arc turned into cubics of at most a quarter turn each (the
// centre parameterisation from SVG's implementation notes).
void OutlineBuilder::arc_to(double rx, double ry, double degrees, bool large, bool sweep, Vec to) {
    const Vec from = current_;
    if (from == to) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // SVG draws an arc with a zero radius as a straight line; the divisions by rx and ry below
    // also depend on this exit.
    if (rx == 0 || ry == 0) {
        line_to(to);
        return;
    }
    const double phi = degrees * std::numbers::pi / 180;
    const double cs = std::cos(phi), sn = std::sin(phi);
    const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    // Half the chord, turned into the ellipse's own axes, where the rotation drops out of the
    // equations.
    const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Above 1 the ellipse is too small to reach both ends, so it grows until it just does. Radii
    // of 1 between (0, 0) and (4, 0) give lambda 4, and both become 2.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // When the radii just reach, num should be 0 but rounding can push it below; fmax keeps the
    // root from becoming NaN.
    double coef = den > 0 ? std::sqrt(std::fmax(0.0, num / den)) : 0;
    // Two ellipses pass through both ends. The sign picks the centre whose arc agrees with the two
    // flags.
    if (large == sweep) coef = -coef;
    const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    const Vec centre{cs * cxp - sn * cyp + (from.x + to.x) / 2, sn * cxp + cs * cyp + (from.y + to.y) / 2};
    const double theta = angle_between({1, 0}, {(x1 - cxp) / rx, (y1 - cyp) / ry});
    double delta = angle_between({(x1 - cxp) / rx, (y1 - cyp) / ry}, {(-x1 - cxp) / rx, (-y1 - cyp) / ry});
    // angle_between gives the shorter way round, so its sign may contradict sweep. With sweep off,
    // +pi/2 becomes -3pi/2, the same end reached the other way.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    // Extreme radii can overflow in the products above. A line still reaches the end point, and
    // the cast to int below then sees a finite delta.
    if (!std::isfinite(theta) || !std::isfinite(delta) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) {
        line_to(to);
        return;
    }
    // The small subtraction absorbs rounding: a half turn that comes out a hair over pi still
    // gives 2 pieces, not 3. A tiny arc gets at least one.
    const int pieces = std::max(1, int(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / pieces;
    // Control distance for an arc of this step on the unit circle: about 0.5523 for a quarter
    // turn. It takes the sign of step, so both directions work.
    const double t = 4.0 / 3 * std::tan(step / 4);
    // Carries a unit circle point to the page: scaled by the radii, rotated, then moved to the
    // centre.
    auto map = [&](double x, double y) {
        const double ex = rx * x, ey = ry * y;
        return Vec{cs * ex - sn * ey + centre.x, sn * ex + cs * ey + centre.y};
    };
    for (int k = 0; k < pieces; ++k) {
        const double a0 = theta + k * step, a1 = a0 + step;
        const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        // The last piece ends exactly on the given point, so rounding does not leak into later
        // relative commands.
        const Vec end = k + 1 == pieces ? to : map(c1, s1);
        cubic_to(map(c0 - t * s0, s0 + t * c0), map(c1 + t * s1, s1 - t * c1), end);
    }
}

// Reads `count` numbers into `v`, or none at all.
bool numbers(Scanner& in, double* v, int count) {
    // Separators are skipped between numbers, not before the first or after the last; callers deal
    // with those.
    for (int k = 0; k < count; ++k) {
        if (k > 0) in.skip_separator();
        auto n = in.number();
        if (!n) return false;
        v[k] = *n;
    }
    return true;
}

// Stops at the first thing it cannot read and keeps the segments already written: "M0 0 L10 0 L5"
// yields the Move and one Line. No error is reported.
void read_path(std::string_view data, std::vector<Segment>& out) {
    Scanner in(data);
    OutlineBuilder path(out);
    char command = 0;
    // The second control point of the last C/S, or the control point of the last Q/T.
    std::optional<Vec> last_cubic, last_quad;
    in.skip_space();
    while (!in.at_end()) {
        // One test per command is enough to bound the vector, since a single command adds at most
        // five segments: an arc of four pieces plus a reopening Move.
        if (out.size() >= kMaxSegments) return;
        const char c = in.peek();
        // A letter starts a new command; a number in its place repeats the previous one. Numbers
        // before any command or after a close end the path.
        if (is_alpha(c)) {
            command = c;
            in.advance();
            in.skip_space();
        } else if (!in.starts_number() || command == 0 || command == 'z' || command == 'Z') {
            return;
        } else if (command == 'M') {
            // Further pairs after a move are lines, so "M0 0 10 0" is a Move and a Line.
            command = 'L';
        } else if (command == 'm') {
            command = 'l';
        }
        // The first command has to be a move, as nothing else has a current point to start from.
        if (path.empty() && command != 'M' && command != 'm') return;
        // The command is an ASCII letter by now, and lower case sorts after upper case.
        const bool relative = command >= 'a';
        // Taken before the command runs: every point of a relative curve is measured from where
        // the command began, not from the point before it.
        const Vec at = path.current();
        auto point = [&](double x, double y) { return relative ? Vec{at.x + x, at.y + y} : Vec{x, y}; };
        double v[7];
        std::optional<Vec> cubic, quad;
        // Setting this bit folds an upper-case ASCII letter to lower case, so one case serves both
        // forms.
        switch (command | 0x20) {
            case 'z': path.close(); break;
            case 'm':
                if (!numbers(in, v, 2)) return;
                path.move_to(point(v[0], v[1]));
                break;
            case 'l':
                if (!numbers(in, v, 2)) return;
                path.line_to(point(v[0], v[1]));
                break;
            case 'h':
                if (!numbers(in, v, 1)) return;
                path.line_to({relative ? at.x + v[0] : v[0], at.y});
                break;
            case 'v':
                if (!numbers(in, v, 1)) return;
                path.line_to({at.x, relative ? at.y + v[0] : v[0]});
                break;
            case 'c':
                if (!numbers(in, v, 6)) return;
                cubic = point(v[2], v[3]);
                path.cubic_to(point(v[0], v[1]), *cubic, point(v[4], v[5]));
                break;
            case 's': {
                if (!numbers(in, v, 4)) return;
                // The first control mirrors the previous one through the current point: at (10, 0)
                // with a last control of (8, 5) it is (12, -5). After anything but C or S it is
                // the current point itself.
                const Vec first = last_cubic ? Vec{2 * at.x - last_cubic->x, 2 * at.y - last_cubic->y} : at;
                cubic = point(v[0], v[1]);
                path.cubic_to(first, *cubic, point(v[2], v[3]));
                break;
            }
            case 'q':
                if (!numbers(in, v, 4)) return;
                quad = point(v[0], v[1]);
                path.quad_to(*quad, point(v[2], v[3]));
                break;
            case 't':
                if (!numbers(in, v, 2)) return;
                // The mirrored point is remembered in turn, so a run of T commands keeps
                // reflecting from control points that were never written out.
                quad = last_quad ? Vec{2 * at.x - last_quad->x, 2 * at.y - last_quad->y} : at;
                path.quad_to(*quad, point(v[0], v[1]));
                break;
            case 'a': {
                if (!numbers(in, v, 3)) return;
                in.skip_separator();
                // Flags are read with flag(), not numbers(), since a run such as "01" would be
                // taken as one number.
                auto large = in.flag();
                if (!large) return;
                in.skip_separator();
                auto sweep = in.flag();
                if (!sweep) return;
                in.skip_separator();
                if (!numbers(in, v + 3, 2)) return;
                path.arc_to(v[0], v[1], v[2], *large, *sweep, point(v[3], v[4]));
                break;
            }
            default: return;
        }
        // Other commands leave both empty, so this also forgets the old control point and a later
        // S or T does not mirror a stale one.
        last_cubic = cubic;
        last_quad = quad;
        in.skip_separator();
    }
}

// ---- the document ----

// Paint and stroke attributes as they are inherited down the tree.
struct Style {
    Paint paint;
};

struct Tag {
    std::string_view name;
    // Names and values are views into the document, in the order written.
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    bool empty = false;  // "<.../>"
};

Result<double> length(std::string_view value) {
    value = trim(value);
    if (value.ends_with("px")) value.remove_suffix(2);
    Scanner in(value);
    // The whole value has to be used up: "12" and "12px" pass, while "50%", "2em" and "12 px" are
    // refused.
    auto n = in.number();
    if (!n || !in.at_end()) return fail("svg: '{}' is not a length this reader takes", value);
    return *n;
}

// Tells only whether something is painted, as the mask keeps no colour. Hex forms with an alpha
// part, other colour names and url() paints are refused, not guessed at.
Result<bool> painted(std::string_view value) {
    value = trim(value);
    if (value == "none") return false;
    if (value == "currentColor" || value == "black" || value == "white") return true;
    if (value.size() == 4 || value.size() == 7) {
        bool hex = value[0] == '#';
        for (char c : value.substr(1)) hex = hex && (is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
        if (hex) return true;
    }
    return fail("svg: paint '{}' is not one this reader takes", value);
}

Result<Matrix> transform_list(std::string_view value) {
    Matrix m;
    Scanner in(value);
    in.skip_space();
    // Operations combine left to right, so the last one written acts on a point first:
    // "translate(10) scale(2)" takes x = 3 to 16.
    while (!in.at_end()) {
        std::string name;
        while (is_alpha(in.peek())) {
            name += in.peek();
            in.advance();
        }
        in.skip_space();
        if (in.peek() != '(') return fail("svg: transform '{}' cannot be read", value);
        in.advance();
        double v[6];
        int count = 0;
        in.skip_space();
        // At the end of the text peek() gives '\0', number() fails on it, and an unclosed list
        // ends as an error instead of looping.
        while (in.peek() != ')') {
            if (count == 6) return fail("svg: transform '{}' cannot be read", value);
            auto n = in.number();
            if (!n) return fail("svg: transform '{}' cannot be read", value);
            v[count++] = *n;
            in.skip_separator();
        }
        in.advance();
        Matrix op;
        if (name == "matrix" && count == 6) {
            // SVG lists the values column by column, the same order as the rotation matrix below.
            op = {v[0], v[1], v[2], v[3], v[4], v[5]};
        } else if (name == "translate" && (count == 1 || count == 2)) {
            op.x0 = v[0];
            op.y0 = count == 2 ? v[1] : 0;
        } else if (name == "scale" && (count == 1 || count == 2)) {
            op.xx = v[0];
            op.yy = count == 2 ? v[1] : v[0];
        } else if (name == "rotate" && (count == 1 || count == 3)) {
            const double a = v[0] * std::numbers::pi / 180;
            const Matrix turn{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
            // Turning about a point moves it to the origin, turns, and moves back. "rotate(90 10
            // 0)" leaves (10, 0) in place and takes (20, 0) to (10, 10).
            if (count == 3)
                op = Matrix{1, 0, 0, 1, v[1], v[2]}.after(turn).after(Matrix{1, 0, 0, 1, -v[1], -v[2]});
            else
                op = turn;
        } else if (name == "skewX" && count == 1) {
            // "skewX(45)" has a tangent of 1, so (0, 10) moves to (10, 10).
            op.xy = std::tan(v[0] * std::numbers::pi / 180);
        } else if (name == "skewY" && count == 1) {
            op.yx = std::tan(v[0] * std::numbers::pi / 180);
        } else {
            return fail("svg: transform '{}' cannot be read", value);
        }
        m = m.after(op);
        in.skip_separator();
    }
    return m;
}

// Applies a presentation attribute; false when `name` is not one.
Result<bool> presentation(Style& style, std::string_view name, std::string_view value) {
    // Three outcomes: true when the value was stored, false when the name is not a paint
    // attribute, so the caller may judge it, and an error when the name is known but its value is
    // not.
    Paint& p = style.paint;
    const std::string_view v = trim(value);
    auto unknown = [&]() { return fail("svg: {}=\"{}\" is not one this reader takes", name, v); };
    if (name == "fill" || name == "stroke") {
        auto on = painted(v);
        if (!on) return std::unexpected(on.error());
        (name == "fill" ? p.fill : p.stroke) = *on;
    } else if (name == "stroke-width") {
        auto w = length(v);
        // Zero is accepted: the rasterizer then draws no stroke for the shape.
        if (!w || *w < 0) return unknown();
        p.stroke_width = *w;
    } else if (name == "stroke-linecap") {
        if (v == "butt")
            p.cap = Cap::Butt;
        else if (v == "round")
            p.cap = Cap::Round;
        else if (v == "square")
            p.cap = Cap::Square;
        else
            return unknown();
    } else if (name == "stroke-linejoin") {
        if (v == "miter")
            p.join = Join::Miter;
        else if (v == "round")
            p.join = Join::Round;
        else if (v == "bevel")
            p.join = Join::Bevel;
        else
            return unknown();
    } else if (name == "stroke-miterlimit") {
        auto w = length(v);
        // SVG allows no miter limit below 1.
        if (!w || *w < 1) return unknown();
        p.miter_limit = *w;
    } else if (name == "fill-rule" || name == "clip-rule") {
        FillRule rule;
        if (v == "nonzero")
            rule = FillRule::NonZero;
        else if (v == "evenodd")
            rule = FillRule::EvenOdd;
        else
            return unknown();
        (name == "fill-rule" ? p.fill_rule : p.clip_rule) = rule;
    } else {
        return false;
    }
    return true;
}

// Attributes that change nothing drawn.
bool inert(std::string_view name) {
    // Attributes that could change the mask, such as opacity or style, must stay off this list;
    // being unknown, they fail the read instead of being silently ignored.
    return name == "xmlns" || name.starts_with("xmlns:") || name == "class" || name == "version";
}

bool is_shape(std::string_view name) {
    return name == "path" || name == "circle" || name == "ellipse" || name == "rect" || name == "line" ||
           name == "polyline" || name == "polygon";
}

class Reader {
public:
    // Good for one read(): the cursor only moves forward and the picture is moved out at the end.
    explicit Reader(std::string_view text) : text_(text) {}

    Result<Picture> read() {
        if (text_.size() > kMaxDocument) return fail("svg: the document is over {} bytes", kMaxDocument);
        if (auto ok = skip_misc(); !ok) return std::unexpected(ok.error());
        auto root = tag();
        if (!root) return std::unexpected(root.error());
        if (root->name != "svg") return fail("svg: the document's root is <{}>", root->name);
        if (auto ok = svg_root(*root); !ok) return std::unexpected(ok.error());
        if (auto ok = skip_misc(); !ok) return std::unexpected(ok.error());
        if (pos_ != text_.size()) return fail("svg: text after the document");
        // Left until the whole document is read, since a clipPath may come after the shape that
        // names it. An id that was never defined fails the read.
        for (const auto& [shape, id] : clip_refs_) {
            auto it = clip_ids_.find(id);
            if (it == clip_ids_.end()) return fail("svg: no clip path '{}'", id);
            picture_.shapes[shape].clip = it->second;
        }
        return std::move(picture_);
    }

private:
    // pos_ never goes beyond the end of the text, so substr() cannot throw here.
    bool at(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
    void skip_space() {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    }

    // Spaces, comments and processing instructions between elements.
    Result<void> skip_misc() {
        for (;;) {
            skip_space();
            std::string_view end;
            if (at("<!--"))
                end = "-->";
            else if (at("<?"))
                end = "?>";
            else
                return {};
            const size_t close = text_.find(end, pos_ + 2);
            if (close == std::string_view::npos) return fail("svg: an unterminated comment");
            pos_ = close + end.size();
        }
    }

    // Reads one start tag through its ">" or "/>". The content is left for children().
    Result<Tag> tag() {
        if (!at("<")) return fail("svg: text where an element was expected");
        ++pos_;
        Tag t;
        t.name = name();
        // Declarations such as <!DOCTYPE> end here, because "!" is not a name character.
        if (t.name.empty()) return fail("svg: a markup declaration this reader does not take");
        for (;;) {
            const size_t before = pos_;
            skip_space();
            if (at("/>")) {
                pos_ += 2;
                t.empty = true;
                return t;
            }
            if (at(">")) {
                ++pos_;
                return t;
            }
            // No space was skipped, so this attribute is glued to the previous value or to the
            // tag's name, as in a="1"b="2".
            if (pos_ == before) return fail("svg: <{}> cannot be read", t.name);
            std::string_view key = name();
            if (key.empty()) return fail("svg: <{}> cannot be read", t.name);
            skip_space();
            if (!at("=")) return fail("svg: <{}> cannot be read", t.name);
            ++pos_;
            skip_space();
            if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\''))
                return fail("svg: <{}> cannot be read", t.name);
            // The value ends at the same kind of quote that opened it, so the other kind may
            // appear inside.
            const char quote = text_[pos_++];
            const size_t close = text_.find(quote, pos_);
            if (close == std::string_view::npos) return fail("svg: <{}> cannot be read", t.name);
            std::string_view value = text_.substr(pos_, close - pos_);
            // Values stay views into the document and are never decoded, so one holding a
            // reference is refused; a bare "<" is not allowed in XML either.
            if (value.find_first_of("&<") != std::string_view::npos)
                return fail("svg: <{}> has a character reference", t.name);
            pos_ = close + 1;
            t.attributes.emplace_back(key, value);
        }
    }

    // Gives an empty view, without moving, when no name starts here. Prefixes stay part of the
    // name, so "svg:path" does not match "path".
    std::string_view name() {
        const size_t start = pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '_' && c != ':' && c != '.') break;
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    // The children of an element up to its end tag, each handed to `child`.
    template <class Child>
    Result<void> children(const Tag& parent, Child&& child) {
        if (parent.empty) return {};
        for (;;) {
            // Only comments, processing instructions and spaces may stand between children; other
            // text makes tag() fail.
            if (auto ok = skip_misc(); !ok) return ok;
            if (pos_ >= text_.size()) return fail("svg: <{}> is not closed", parent.name);
            if (at("</")) {
                pos_ += 2;
                if (name() != parent.name) return fail("svg: <{}> is closed by another tag", parent.name);
                skip_space();
                if (!at(">")) return fail("svg: </{}> cannot be read", parent.name);
                ++pos_;
                return {};
            }
            auto t = tag();
            if (!t) return std::unexpected(t.error());
            // The callback has to consume the child's own content and end tag, which it does by
            // calling children() again. Otherwise this loop would take them for siblings.
            if (auto ok = child(*t); !ok) return ok;
        }
    }

    Result<void> svg_root(const Tag& t) {
        Style style;
        std::optional<double> width, height;
        std::optional<std::array<double, 4>> view_box;
        for (const auto& [key, value] : t.attributes) {
            if (key == "width" || key == "height") {
                auto n = length(value);
                if (!n || *n <= 0) return fail("svg: {}=\"{}\" is not a size this reader takes", key, value);
                (key == "width" ? width : height) = *n;
            } else if (key == "viewBox") {
                Scanner in(value);
                std::array<double, 4> v;
                in.skip_space();
                if (!numbers(in, v.data(), 4)) return fail("svg: viewBox \"{}\" cannot be read", value);
                in.skip_space();
                // Together with the test on width and height, this guarantees positive sizes,
                // which the rasterizer divides by when fitting the picture.
                if (!in.at_end() || v[2] <= 0 || v[3] <= 0) return fail("svg: viewBox \"{}\" cannot be read", value);
                view_box = v;
            } else if (auto known = presentation(style, key, value); !known) {
                return std::unexpected(known.error());
            } else if (!*known && !inert(key)) {
                return fail("svg: <svg {}> is not one this reader takes", key);
            }
        }
        // With no view box, user units are the document's own: width 24 and height 24 give 0 0 24
        // 24. With neither a view box nor both sides there is nothing to scale by.
        if (!view_box) {
            if (!width || !height) return fail("svg: the document has no size");
            view_box = std::array<double, 4>{0, 0, *width, *height};
        }
        picture_.view_origin = {(*view_box)[0], (*view_box)[1]};
        picture_.view_size = {(*view_box)[2], (*view_box)[3]};
        picture_.size = {width.value_or((*view_box)[2]), height.value_or((*view_box)[3])};
        return children(t, [&](const Tag& c) -> Result<void> { return element(c, style, Matrix{}, 1); });
    }

    // Sends an element to its reader. Every path below consumes the element up to its end tag or
    // fails.
    Result<void> element(const Tag& t, const Style& inherited, const Matrix& parent, int depth) {
        if (depth > kMaxDepth) return fail("svg: elements nest deeper than {}", kMaxDepth);
        if (t.name == "g") return group(t, inherited, parent, depth);
        // The parent matrix is deliberately not passed: a clip is placed by the shape that uses
        // it, not by where it is defined.
        if (t.name == "clipPath") return clip_path(t, inherited, depth);
        if (is_shape(t.name)) {
            auto index = shape(t, inherited, parent, false);
            if (!index) return std::unexpected(index.error());
            // Consumes the end tag, and refuses any child element, a <title> included.
            return children(
                t, [&](const Tag& c) -> Result<void> { return fail("svg: <{}> inside <{}>", c.name, t.name); });
        }
        return fail("svg: <{}> is not an element this reader takes", t.name);
    }

    Result<void> group(const Tag& t, const Style& inherited, const Matrix& parent, int depth) {
        // A copy, so attributes set on this group reach its children but not its siblings.
        Style style = inherited;
        Matrix m = parent;
        for (const auto& [key, value] : t.attributes) {
            if (key == "transform") {
                auto own = transform_list(value);
                if (!own) return std::unexpected(own.error());
                // The group's own transform acts on its content first, the ancestors' after it.
                m = parent.after(*own);
            } else if (auto known = presentation(style, key, value); !known) {
                return std::unexpected(known.error());
            } else if (!*known && !inert(key) && key != "id") {
                return fail("svg: <g {}> is not one this reader takes", key);
            }
        }
        return children(t, [&](const Tag& c) -> Result<void> { return element(c, style, m, depth + 1); });
    }

    Result<void> clip_path(const Tag& t, const Style& inherited, int depth) {
        // Inherited paint matters here for clip-rule, the one paint attribute that drawing a clip
        // uses.
        Style style = inherited;
        Matrix m;
        std::string id;
        for (const auto& [key, value] : t.attributes) {
            if (key == "id") {
                id = std::string(value);
            } else if (key == "transform") {
                auto own = transform_list(value);
                if (!own) return std::unexpected(own.error());
                m = *own;
            } else if (key == "clipPathUnits") {
                // The other unit, objectBoundingBox, would need the size of each shape that uses
                // the clip.
                if (trim(value) != "userSpaceOnUse") return fail("svg: clipPathUnits=\"{}\"", value);
            } else if (auto known = presentation(style, key, value); !known) {
                return std::unexpected(known.error());
            } else if (!*known && !inert(key)) {
                return fail("svg: <clipPath {}> is not one this reader takes", key);
            }
        }
        if (id.empty() || clip_ids_.contains(id)) return fail("svg: a clip path without a name of its own");
        // Clips are referred to by index, since the vector may move its elements as it grows.
        const int index = int(picture_.clips.size());
        // The clip is added before its children are read, because shape() stores into it by index.
        // A clip with no shapes stays in the list and hides whatever uses it.
        picture_.clips.emplace_back();
        clip_ids_.emplace(std::move(id), index);
        return children(t, [&](const Tag& c) -> Result<void> {
            if (depth + 1 > kMaxDepth) return fail("svg: elements nest deeper than {}", kMaxDepth);
            if (!is_shape(c.name)) return fail("svg: <{}> inside <clipPath>", c.name);
            auto ok = shape(c, style, m, true, index);
            if (!ok) return std::unexpected(ok.error());
            return children(
                c, [&](const Tag& g) -> Result<void> { return fail("svg: <{}> inside <{}>", g.name, c.name); });
        });
    }

    // Reads one shape into the picture (or into clip `clip`); a shape with
    // nothing to draw is dropped.
    Result<void> shape(const Tag& t, const Style& inherited, const Matrix& parent, bool in_clip, int clip = 0) {
        // Counts each shape element before its attributes are read, so clip shapes and ones later
        // dropped use up the limit too.
        if (++shapes_ > kMaxShapes) return fail("svg: over {} shapes", kMaxShapes);
        Shape s;
        Style style = inherited;
        s.transform = parent;
        std::unordered_map<std::string_view, double> geometry;
        std::string_view data, points, clip_ref;
        for (const auto& [key, value] : t.attributes) {
            if (key == "transform") {
                auto own = transform_list(value);
                if (!own) return std::unexpected(own.error());
                s.transform = parent.after(*own);
            } else if (key == "d" && t.name == "path") {
                data = value;
            } else if (key == "points" && (t.name == "polyline" || t.name == "polygon")) {
                points = value;
            } else if (key == "clip-path" && !in_clip) {
                const std::string_view v = trim(value);
                if (!v.starts_with("url(#") || !v.ends_with(")")) return fail("svg: clip-path=\"{}\"", value);
                // Cuts off the five characters of "url(#" and the closing bracket: "url(#a)" is 7
                // long, so one character is taken from position 5.
                clip_ref = v.substr(5, v.size() - 6);
            } else if (key == "x" || key == "y" || key == "width" || key == "height" || key == "rx" || key == "ry" ||
                       key == "cx" || key == "cy" || key == "r" || key == "x1" || key == "y1" || key == "x2" ||
                       key == "y2") {
                // Taken on whichever shape carries it; outline() asks only for the names its
                // element uses, so an r on a rect is parsed and then has no effect.
                auto n = length(value);
                if (!n) return std::unexpected(n.error());
                geometry[key] = *n;
            } else if (auto known = presentation(style, key, value); !known) {
                return std::unexpected(known.error());
            } else if (!*known && !inert(key) && key != "id") {
                return fail("svg: <{} {}> is not one this reader takes", t.name, key);
            }
        }
        s.paint = style.paint;
        // Keeps a missing attribute apart from a zero, which the corner radii of a rect depend on.
        auto get = [&](std::string_view key) {
            auto it = geometry.find(key);
            return it == geometry.end() ? std::optional<double>{} : std::optional<double>{it->second};
        };
        // Success without a shape: a zero radius or an empty path is valid SVG that draws nothing.
        if (!outline(t.name, get, data, points, s.outline)) return {};
        if (segments_ += s.outline.size(); segments_ > kMaxSegments)
            return fail("svg: over {} path segments", kMaxSegments);
        if (in_clip) {
            picture_.clips[size_t(clip)].shapes.push_back(std::move(s));
        } else {
            // Must come before the push_back below: the current size is the index the shape is
            // about to get.
            if (!clip_ref.empty()) clip_refs_.emplace_back(picture_.shapes.size(), std::string(clip_ref));
            picture_.shapes.push_back(std::move(s));
        }
        return {};
    }

    template <class Get>
    static bool outline(std::string_view name, Get&& get, std::string_view data, std::string_view points,
                        std::vector<Segment>& out) {
        OutlineBuilder path(out);
        // A quarter of an ellipse as a cubic: control points this far along the tangents.
        constexpr double k = 0.5522847498307936;
        // Runs from the rightmost point through the largest y and back in four quarters. With a
        // radius of 10 the controls lie about 5.52 along the tangents.
        auto ellipse = [&](double cx, double cy, double rx, double ry) {
            path.move_to({cx + rx, cy});
            path.cubic_to({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
            path.cubic_to({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
            path.cubic_to({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
            path.cubic_to({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
            path.close();
        };
        if (name == "path") {
            read_path(data, out);
        } else if (name == "circle") {
            const double r = get("r").value_or(0);
            if (r <= 0) return false;
            ellipse(get("cx").value_or(0), get("cy").value_or(0), r, r);
        } else if (name == "ellipse") {
            const double rx = get("rx").value_or(0), ry = get("ry").value_or(0);
            if (rx <= 0 || ry <= 0) return false;
            ellipse(get("cx").value_or(0), get("cy").value_or(0), rx, ry);
        } else if (name == "rect") {
            const double x = get("x").value_or(0), y = get("y").value_or(0);
            const double w = get("width").value_or(0), h = get("height").value_or(0);
            if (w <= 0 || h <= 0) return false;
            // A missing radius takes the other's; both are held to half the side.
            std::optional<double> rx = get("rx"), ry = get("ry");
            // A negative radius counts as missing, so it can still take the other one's value.
            if (rx && *rx < 0) rx.reset();
            if (ry && *ry < 0) ry.reset();
            // With rx 4 alone on a 20x6 rect, a and b both start as 4; b is then cut to 3, half
            // the height.
            double a = rx.value_or(ry.value_or(0)), b = ry.value_or(rx.value_or(0));
            a = std::fmin(a, w / 2);
            b = std::fmin(b, h / 2);
            // If either radius is zero the corners are square, even when the other is not.
            if (a <= 0 || b <= 0) {
                path.move_to({x, y});
                path.line_to({x + w, y});
                path.line_to({x + w, y + h});
                path.line_to({x, y + h});
                path.close();
            } else {
                // Starts after the top left corner and goes along the top edge, round each corner
                // and back. A side shrinks to zero length when its radii take up all of it.
                path.move_to({x + a, y});
                path.line_to({x + w - a, y});
                path.cubic_to({x + w - a + k * a, y}, {x + w, y + b - k * b}, {x + w, y + b});
                path.line_to({x + w, y + h - b});
                path.cubic_to({x + w, y + h - b + k * b}, {x + w - a + k * a, y + h}, {x + w - a, y + h});
                path.line_to({x + a, y + h});
                path.cubic_to({x + a - k * a, y + h}, {x, y + h - b + k * b}, {x, y + h - b});
                path.line_to({x, y + b});
                path.cubic_to({x, y + b - k * b}, {x + a - k * a, y}, {x + a, y});
                path.close();
            }
        } else if (name == "line") {
            // Left without a Close: a line encloses no area, so only its stroke shows.
            path.move_to({get("x1").value_or(0), get("y1").value_or(0)});
            path.line_to({get("x2").value_or(0), get("y2").value_or(0)});
        } else {
            // polyline, polygon: pairs of numbers, up to the first that is not.
            Scanner in(points);
            in.skip_space();
            double v[2];
            // A leftover single number ends the list: "0,0 10,0 5" keeps two points.
            while (!in.at_end() && numbers(in, v, 2) && out.size() < kMaxSegments) {
                if (path.empty())
                    path.move_to({v[0], v[1]});
                else
                    path.line_to({v[0], v[1]});
                in.skip_separator();
            }
            if (name == "polygon") path.close();
        }
        // An outline without segments makes shape() drop the element.
        return !out.empty();
    }

    std::string_view text_;
    size_t pos_ = 0;
    Picture picture_;
    size_t shapes_ = 0;
    size_t segments_ = 0;
    // Maps each clip path's id to its index in picture_.clips.
    std::unordered_map<std::string, int> clip_ids_;
    // Pairs of a shape's index and the clip id it asked for, waiting for the end of read().
    std::vector<std::pair<size_t, std::string>> clip_refs_;
};

}  // namespace

Result<Picture> read(std::string_view document) { return Reader(document).read(); }

// Reads bare path data with no document around it and without an error result: unreadable data
// gives the part before the problem, possibly nothing.
std::vector<Segment> read_path_data(std::string_view data) {
    std::vector<Segment> out;
    read_path(data, out);
    return out;
}

}  // namespace ui::svg_reader

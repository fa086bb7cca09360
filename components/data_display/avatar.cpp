/*
 * Draws the avatar element and works out the two things it derives from a name: a series colour
 * and initials. Avatar::build picks the measures for its size step, paints a disc tinted with the
 * name's colour and fills it with the picture, the icon or the initials, in that order of
 * preference. A status adds a dot over the disc's corner.
 */
#include "components/data_display/avatar.h"

#include <array>

#include "components/primitives/image.h"
#include "components/theme/theme.h"
#include "components/typography/words.h"
#include "ui/element/div.h"

namespace nuvo_component::data_display::avatar {

namespace {

struct Measures {
    float diameter_rem;
    float initials_px;
};
// Indexed by the size step; the diameter is in rem, the letter size in pixels at a 16 px rem.
constexpr std::array<Measures, 5> kSizes = {{{1.25f, 11}, {1.5f, 11}, {2, 12}, {2.5f, 14}, {3.5f, 16}}};

ui::Hsla status_color(AvatarStatus status, const theme::palette::Palette& p) {
    switch (status) {
        case AvatarStatus::Online: return p.success;
        case AvatarStatus::Away: return p.warning;
        case AvatarStatus::Busy: return p.danger;
        // Offline leaves the switch, so it shares the subtle colour below with any value outside
        // the enum.
        case AvatarStatus::Offline: break;
    }
    return p.text_subtle;
}

}  // namespace

size_t series_index(std::string_view name) {
    uint32_t h = 0;
    // "Al" gives 65 × 31 + 108 = 2123, and 2123 mod 8 picks colour 3.
    for (char c : name) h = h * 31 + static_cast<uint8_t>(c);
    return h % 8;
}

std::string initials(std::string_view name) {
    const std::vector<std::string> words = typography::words::split_white(name);
    if (words.empty()) return {};
    std::string out = typography::words::upper(typography::words::first_character(words.front()));
    // Middle words are skipped: "ada king lovelace" gives "AL".
    if (words.size() > 1) out += typography::words::upper(typography::words::first_character(words.back()));
    return out;
}

ui::AnyElement Avatar::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    // A step above 4 is held at the last entry, so the index stays inside the table.
    const Measures m = kSizes[std::min<size_t>(size_, kSizes.size() - 1)];
    const ui::Hsla color = p.series[series_index(name_)];
    const ui::Length radius = square_ ? ui::px(6 * t.radius_scale) : ui::px(9999);

    ui::Div disc;
    disc.size_full()
        .flex()
        .items_center()
        .justify_center()
        .rounded(radius)
        .bg(color.with_alpha(color.a * 0.16f))
        .text_color(color)
        .text_size(ui::rems(m.initials_px * t.text_scale / 16))
        .font_weight(ui::FontWeight{600});
    if (ring_) disc.border(2).border_color(ring_color_.value_or(p.background));
    if (image_) {
        // The picture is moved out of the avatar, so an avatar is built once.
        primitives::image::Image picture(ui::ElementId(id_, "picture"), std::move(image_), ui::ObjectFit::Cover);
        picture.size_full().rounded(radius);
        disc.child(std::move(picture));
    } else if (icon_) {
        disc.child(primitives::icon::Icon(*icon_).size(2).color(p.text_muted));
    } else {
        disc.child(initials(name_));
    }

    ui::Div root;
    root.relative().flex_none().size(ui::rems(m.diameter_rem)).child(std::move(disc));
    if (status_) {
        // The dot scales with the disc: at step 2 it is 2 × 0.28 = 0.56 rem across.
        const float dot = m.diameter_rem * 0.28f;
        root.child(ui::div()
                       .absolute()
                       .right(ui::px(0))
                       .bottom(ui::px(0))
                       .size(ui::rems(dot))
                       .rounded(ui::px(9999))
                       .border(2)
                       .border_color(p.background)
                       .bg(status_color(*status_, p)));
    }
    return root;
}

}  // namespace nuvo_component::data_display::avatar

/*
 * Turns an icon's settings into an SVG element tinted with one colour. `request_layout` settles
 * the path, colour and size and creates the SVG; `paint` chooses the final tint, so layout must
 * run first. Icons made by `from_path` pass through `icon_present`, whose answers are shared by
 * the whole app.
 */
#include "components/primitives/icon.h"

#include "components/theme/theme.h"
#include "ui/app/app.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/element/window_hover.h"

namespace nuvo_component::primitives::icon {

namespace {
constexpr std::string_view kTarget = "nuvo_component::primitives::icon";
}

Icon::Icon(IconName icon) : path_(path(icon)) {}

Icon Icon::from_path(std::string asset_path) {
    Icon i;
    i.path_ = std::move(asset_path);
    i.kit_icon_ = false;
    return i;
}

bool icon_present(std::string_view p, ui::App& app) {
    if (!app.has_global<FoundIcons>()) app.set_global(FoundIcons{});
    const auto& found = app.global<FoundIcons>().found;
    if (auto it = found.find(p); it != found.end()) return it->second;
    bool present = false;
    // Three outcomes count as missing: no asset source, a load error, and a load that succeeds but
    // yields nothing.
    if (const auto& source = app.asset_source()) {
        auto loaded = source->load(p);
        if (!loaded) {
            ui::log::error(kTarget, "nuvo: icon {} failed to load: {}", p, loaded.error().alternate());
        } else if (!*loaded) {
            ui::log::error(kTarget, "nuvo: icon {} is not in the app's asset source", p);
        } else {
            present = true;
        }
    } else {
        ui::log::error(kTarget, "nuvo: icon {} is not in the app's asset source", p);
    }
    // Failures are stored too, so a later frame neither loads nor logs the path again.
    app.update_global<FoundIcons>([&](FoundIcons& f, ui::App&) { f.found.emplace(std::string(p), present); });
    return present;
}

ui::LayoutId Icon::request_layout(ui::Window& window, ui::App& app) {
    const auto& theme = theme::ActiveTheme::theme(app);
    std::string drawn = path_;
    std::optional<ui::Hsla> color = color_;
    if (!kit_icon_ && !icon_present(path_, app)) {
        drawn = path(IconName::ImageOff);
        color = theme.palette.danger;
        // Dropped so that hovering the group cannot replace the danger colour.
        group_hover_.reset();
    }
    painted_ = color.value_or(theme.palette.text);
    // An index past the end falls back to the largest size. Index 2 at a text scale of 1.25 gives
    // 16 × 1.25 / 16 = 1.25 rem.
    float side = kIconSizes.at(std::min<size_t>(size_, kIconSizes.size() - 1)) * theme.text_scale / 16;
    svg_ = ui::svg();
    svg_.path(std::move(drawn)).size(ui::rems(side)).flex_none().text_color(painted_);
    if (rotation_ || scale_ != 1) svg_.rotate(rotation_.value_or(0)).scale(scale_);
    return svg_.request_layout(window, app);
}

void Icon::prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) { svg_.prepaint(bounds, window, app); }

void Icon::paint(ui::Bounds bounds, ui::Window& window, ui::App& app) {
    ui::Hsla c = painted_;
    // Hover is checked at paint time, so the tint can follow the pointer without changing the
    // layout.
    if (group_hover_ && window.hover().is_group_hovered(group_hover_->first)) c = group_hover_->second;
    svg_.text_color(c);
    svg_.paint(bounds, window, app);
}

}  // namespace nuvo_component::primitives::icon

#pragma once
// Push buttons: eight tones over the palette, three sizes adjusted by the
// theme's size step, an optional leading and trailing icon, a label cut with an
// ellipsis, a shortcut hint, and disabled, loading, full-width and grouped forms.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/primitives/icon.h"
#include "components/theme/palette.h"
#include "components/theme/platform.h"
#include "ui/element/div.h"

namespace nuvo_component::buttons::button {

enum class Tone : uint8_t {
    Primary = 0,
    Secondary = 1,
    Outline = 2,
    Ghost = 3,
    Subtle = 4,
    Success = 5,
    Danger = 6,
    Link = 7
};
enum class Size : uint8_t { Small = 0, Medium = 1, Large = 2 };
enum class GroupPosition : uint8_t { First = 0, Middle = 1, Last = 2, Alone = 3 };

struct ToneColors {
    ui::Hsla fill, hover, pressed, label, border;
};

// The colours of a tone; any value above Danger draws as Link.
ToneColors tone(Tone tone, const theme::palette::Palette& palette);

// Measures in px at scale 1, by size and size step (0, 1 or 2).
float button_height(Size size, uint8_t size_step);
float button_padding(Size size, uint8_t size_step);
float button_text_size(Size size);
float icon_button_side(Size size, uint8_t size_step);

// A keystroke text as one joined hint: no separator in the macOS look, "+" otherwise.
std::string shortcut_text(std::string_view keystroke, theme::Platform platform);

using ClickFn = std::function<void(const ui::ClickEvent&, ui::Window&, ui::App&)>;

class Button : public ui::Element {
public:
    Button(ui::ElementId id, std::string label) : id_(std::move(id)), label_(std::move(label)) {}
    Button& tone(Tone t) {
        tone_ = t;
        return *this;
    }
    Button& size(Size s) {
        size_ = s;
        return *this;
    }
    Button& position(GroupPosition p) {
        position_ = p;
        return *this;
    }
    Button& leading_icon(primitives::icon::IconName i) {
        leading_ = i;
        return *this;
    }
    Button& trailing_icon(primitives::icon::IconName i) {
        trailing_ = i;
        return *this;
    }
    Button& shortcut(std::string s) {
        shortcut_ = std::move(s);
        return *this;
    }
    // The handle the button tracks, for an owner that moves focus to it
    // itself; without one the button keeps a tab stop of its own.
    Button& focus_handle(ui::FocusHandle h) {
        focus_ = std::move(h);
        return *this;
    }
    Button& disabled(bool d = true) {
        disabled_ = d;
        return *this;
    }
    Button& loading(bool l = true) {
        loading_ = l;
        return *this;
    }
    Button& full_width(bool f = true) {
        full_width_ = f;
        return *this;
    }
    Button& on_click(ClickFn f) {
        on_click_ = std::move(f);
        return *this;
    }

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    ui::Div build(ui::Window& window, ui::App& app);

    ui::ElementId id_;
    std::string label_;
    Tone tone_ = Tone::Secondary;
    Size size_ = Size::Medium;
    GroupPosition position_ = GroupPosition::Alone;
    std::optional<primitives::icon::IconName> leading_, trailing_;
    std::optional<std::string> shortcut_;
    std::optional<ui::FocusHandle> focus_;
    bool disabled_ = false;
    bool loading_ = false;
    bool full_width_ = false;
    ClickFn on_click_;
    ui::AnyElement inner_;
};

// What a disabled kit control shares: 45 % opacity, the not-allowed cursor and
// the "Unavailable" description.
void apply_disabled(ui::Div& box, const ui::App& app);
// What an enabled clickable kit control shares: pointing hand, hover and pressed
// fills, a left press that keeps keyboard focus where it is, and the click.
void apply_interactive(ui::Div& box, const ToneColors& colors, ClickFn on_click);

}  // namespace nuvo_component::buttons::button

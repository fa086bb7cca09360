#pragma once
// Badges and tags: short coloured labels in one of six tones. A badge is a
// plain label with an optional dot; a tag is a chip with an optional icon and
// an optional remove button, cut with an ellipsis when its box is narrow.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "components/primitives/composite.h"
#include "components/primitives/icon.h"
#include "components/theme/palette.h"

namespace nuvo_component::data_display::badge {

enum class BadgeTone : uint8_t { Neutral = 0, Strong = 1, Info = 2, Success = 3, Warning = 4, Danger = 5 };

struct ToneColors {
    ui::Hsla background;
    ui::Hsla tag_text;
    ui::Hsla badge_text;
    ui::Hsla dot;
};
// The colours of a tone; a value past Danger draws as Danger.
ToneColors tone_colors(BadgeTone tone, const theme::palette::Palette& palette);

class Badge : public primitives::Composite {
public:
    Badge(std::string text, BadgeTone tone) : text_(std::move(text)), tone_(tone) {}
    Badge& dot(bool on = true) {
        dot_ = on;
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::string text_;
    BadgeTone tone_;
    bool dot_ = false;
};

class Tag : public primitives::Composite {
public:
    using RemoveFn = std::function<void(ui::Window&, ui::App&)>;

    Tag(ui::ElementId id, std::string label) : id_(std::move(id)), label_(std::move(label)) {}
    Tag& icon(primitives::icon::IconName icon) {
        icon_ = icon;
        return *this;
    }
    Tag& tone(BadgeTone tone) {
        tone_ = tone;
        return *this;
    }
    // Shows the remove button, whose click runs `f` and goes no further.
    Tag& on_remove(RemoveFn f) {
        on_remove_ = std::move(f);
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    ui::ElementId id_;
    std::string label_;
    RemoveFn on_remove_;
    std::optional<primitives::icon::IconName> icon_;
    BadgeTone tone_ = BadgeTone::Neutral;
};

// The tone of a commit's reference: Warning for a version tag (a name that
// begins with "v"), Neutral for a remote-tracking branch (a name with "/"),
// Info for a local branch.
BadgeTone ref_tone(std::string_view name);
// The tag of the `index`-th reference of the commit row `row`.
Tag ref_tag(const ui::ElementId& row, size_t index, std::string name);

}  // namespace nuvo_component::data_display::badge

#pragma once
// Avatars: a round (or rounded-square) picture of a person or thing. Without a
// picture they show an icon or the name's initials on a tint of one of the
// palette's eight series colours, chosen from the name's bytes, so one name
// always gets the same colour. An optional dot in a corner tells a status.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "components/primitives/composite.h"
#include "components/primitives/icon.h"
#include "ui/element/image_source.h"

namespace nuvo_component::data_display::avatar {

enum class AvatarStatus : uint8_t { Online = 0, Away = 1, Busy = 2, Offline = 3 };

// The series colour of a name: h = h × 31 + byte over its UTF-8 bytes, with
// wrapping 32-bit arithmetic, then h mod 8. Letters that differ only in ASCII
// case differ by 32, so they share a colour.
size_t series_index(std::string_view name);
// "" for a blank name; the upper-cased first character of a one-word name; the
// upper-cased first characters of the first and last words otherwise.
std::string initials(std::string_view name);

class Avatar : public primitives::Composite {
public:
    Avatar(ui::ElementId id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
    Avatar& image(ui::ImageSource source) {
        image_ = std::move(source);
        return *this;
    }
    Avatar& icon(primitives::icon::IconName icon) {
        icon_ = icon;
        return *this;
    }
    // 0 to 4: 20, 24, 32, 40 and 56 px across at a 16 px rem.
    Avatar& size(uint8_t step) {
        size_ = step;
        return *this;
    }
    Avatar& status(AvatarStatus status) {
        status_ = status;
        return *this;
    }
    Avatar& square(bool on = true) {
        square_ = on;
        return *this;
    }
    // A 2 px ring in `color`, or in the window background when none is given.
    Avatar& ring(std::optional<ui::Hsla> color = std::nullopt) {
        ring_ = true;
        ring_color_ = color;
        return *this;
    }

protected:
    ui::AnyElement build(ui::Window& window, ui::App& app) override;

private:
    std::optional<ui::ImageSource> image_;
    ui::ElementId id_;
    std::string name_;
    std::optional<ui::Hsla> ring_color_;
    std::optional<primitives::icon::IconName> icon_;
    bool square_ = false;
    bool ring_ = false;
    uint8_t size_ = 2;
    std::optional<AvatarStatus> status_;
};

}  // namespace nuvo_component::data_display::avatar

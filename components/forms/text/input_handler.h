#pragma once
// The field as the platform's input handler: typed and composed text arrives
// here while the field has the focus. The platform layer speaks in byte ranges
// of the field's text (SDL's text events are UTF-8); they pass through the
// UTF-16 form the field's input-method operations take, which is the identity
// on character boundaries and moves split offsets to the next boundary.
//
// SDL reports a commit as text and then clears the composition; a cancelled
// composition is only cleared. So the platform's "unmark" removes what is still
// marked rather than committing it (the field commits on its own when it loses
// the focus), and does nothing when nothing is marked.

#include <optional>
#include <string_view>

#include "components/forms/text/text_input.h"
#include "ui/base/input.h"

namespace nuvo_component::forms::text {

class FieldInputHandler final : public ui::PlatformInputHandler {
public:
    FieldInputHandler(ui::WeakEntity<TextInput> field, ui::App& app) : field_(std::move(field)), app_(app) {}

    void replace_text_in_range(std::optional<ui::ByteRange> range, std::string_view text) override;
    void replace_and_mark_text_in_range(std::optional<ui::ByteRange> range, std::string_view text,
                                        std::optional<ui::ByteRange> selected) override;
    void unmark_text() override;
    std::optional<ui::Bounds> caret_bounds() override;

private:
    ui::WeakEntity<TextInput> field_;
    ui::App& app_;
};

// The bounds of a UTF-16 range of the field's text: from the caret rectangle
// of its start to that of its end; none when either is unknown.
std::optional<ui::Bounds> bounds_for_range(const TextInput& field, ime::Utf16Range range);
// The UTF-16 offset under a point; none before the first layout.
std::optional<size_t> character_index_for_point(const TextInput& field, ui::Point point);

}  // namespace nuvo_component::forms::text

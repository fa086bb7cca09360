#include "components/forms/text/input_handler.h"

#include "components/forms/text/geometry.h"

namespace nuvo_component::forms::text {
namespace {

std::optional<ime::Utf16Range> to_units(std::string_view text, std::optional<ui::ByteRange> r) {
    if (!r) return std::nullopt;
    return ime::range_to_utf16(text, {r->start, std::max(r->start, r->end)});
}

}  // namespace

void FieldInputHandler::replace_text_in_range(std::optional<ui::ByteRange> range, std::string_view text) {
    (void)field_.update(app_, [&](TextInput& t, ui::Context<TextInput>& cx) {
        t.ime_replace_text(to_units(t.text(), range), text, cx);
    });
}

void FieldInputHandler::replace_and_mark_text_in_range(std::optional<ui::ByteRange> range, std::string_view text,
                                                       std::optional<ui::ByteRange> selected) {
    (void)field_.update(app_, [&](TextInput& t, ui::Context<TextInput>& cx) {
        t.ime_replace_and_mark(to_units(t.text(), range), text, to_units(text, selected), cx);
    });
}

void FieldInputHandler::unmark_text() {
    // The platform ends a composition this way when it is cancelled, or after its
    // commit has already arrived as text: either way what is still marked goes.
    // Input methods also send it when nothing is composed (on focus, after each
    // commit); an empty step then would run over the selection and delete it.
    (void)field_.update(app_, [](TextInput& t, ui::Context<TextInput>& cx) { t.ime_cancel(cx); });
}

std::optional<ui::Bounds> FieldInputHandler::caret_bounds() {
    auto r =
        field_.read_with(app_, [](const TextInput& t, const ui::App&) { return geometry::bounds_for(t, t.head()); });
    return r ? *r : std::nullopt;
}

std::optional<ui::Bounds> bounds_for_range(const TextInput& field, ime::Utf16Range range) {
    const ByteRange bytes = ime::range_from_utf16(field.text(), range);
    auto a = geometry::bounds_for(field, bytes.start);
    auto b = geometry::bounds_for(field, bytes.end);
    if (!a || !b) return std::nullopt;
    return ui::Bounds{a->origin, {b->origin.x - a->origin.x, b->origin.y + b->size.height - a->origin.y}};
}

std::optional<size_t> character_index_for_point(const TextInput& field, ui::Point point) {
    if (!field.layout()) return std::nullopt;
    return ime::offset_to_utf16(field.text(), geometry::offset_for_point(field, point));
}

}  // namespace nuvo_component::forms::text

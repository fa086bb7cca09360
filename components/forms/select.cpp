/*
 * Records where a control was laid out, using an invisible canvas stretched over it that writes
 * its bounds into the shared picker.
 */
#include "components/forms/select.h"

#include "ui/app/app.h"
#include "ui/app/context.h"
#include "ui/element/canvas.h"

namespace nuvo_component::forms::select {

ui::AnyElement measure_anchor(const ui::Entity<Picker>& picker) {
    return ui::canvas(
               [picker](ui::Bounds b, ui::Window&, ui::App& a) -> std::any {
                   // Updating just on a difference avoids touching the picker on frames where the
                   // control has not moved.
                   if (!(picker.read(a).anchor == b)) {
                       picker.update(a, [&](Picker& p, ui::Context<Picker>&) { p.anchor = b; });
                   }
                   return {};
               },
               [](ui::Bounds, std::any&, ui::Window&, ui::App&) {})
        .absolute()
        .inset(ui::px(0));
}

}  // namespace nuvo_component::forms::select

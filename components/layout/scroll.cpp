/*
 * Passes the request and its result straight through to the scroll handle.
 */
#include "components/layout/scroll.h"

namespace nuvo_component::layout::scroll {

bool bring_into_view(ui::ScrollHandle& handle, ui::Bounds element, bool horizontal) {
    return handle.bring_into_view(element, horizontal);
}

}  // namespace nuvo_component::layout::scroll

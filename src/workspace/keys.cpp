#include "src/workspace/keys.h"

#include "ui/app/app.h"

namespace nuvoterminal::workspace {

void bind_keys(ui::App& cx) { (void)cx; }

}  // namespace nuvoterminal::workspace

// How settings values are shown in messages.
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "src/settings/decimal.h"
#include "src/settings/settings.h"
#include "ui/app/quoted.h"

namespace nuvoterminal::settings {

std::string shown(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return decimal::shortest(value);
}

std::string quote(std::string_view text) { return ui::quoted(text); }

std::string escape_controls(std::string_view text) { return ui::escape_controls(text); }

}  // namespace nuvoterminal::settings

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

}  // namespace nuvoterminal::settings

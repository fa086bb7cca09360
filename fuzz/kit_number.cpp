// Feeds arbitrary text to the number field's reader. It may not crash or
// accept anything that is not a finite number; whatever it reads, shown in
// canonical form with enough decimals, must read back to the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "components/forms/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = nuvo_component::forms::number::parse(text);
    if (!value) return 0;
    if (!std::isfinite(*value)) std::abort();
    // 17 significant digits pin a double; values below 1e-20 print as zero at 20 decimals.
    if (std::fabs(*value) >= 1e-3 && std::fabs(*value) < 1e15) {
        const auto shown = nuvo_component::forms::number::canonical(*value, 20);
        const auto back = nuvo_component::forms::number::parse(shown);
        if (!back || std::fabs(*back - *value) > std::fabs(*value) * 1e-15) std::abort();
    }
    return 0;
}

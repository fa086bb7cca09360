#pragma once
// The kit's two built-in text tables: English (the default, "en-US") and Simplified Chinese ("zh-CN").

#include <array>
#include <cstddef>
#include <string_view>

namespace nuvo_component::i18n::builtin {

struct Entry {
    std::string_view key;
    std::string_view en;
    std::string_view zh;
};

inline constexpr size_t kEntries = 145;
extern const std::array<Entry, kEntries> kTable;

// The built-in text of a key for a locale; a key no table has stops the program
// ("no builtin message \"key\""), as only the kit's own code asks for keys.
std::string_view builtin(std::string_view locale, std::string_view key);

}  // namespace nuvo_component::i18n::builtin

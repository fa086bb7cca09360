#pragma once
// Every control sequence the engine acts on, in one table: selector, mnemonic
// and where it is specified. The CSI dispatcher drops what is not listed
// here before its switch; tests walk the table.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "vt/parser.h"

namespace vt {

struct Function {
    uint32_t key;  // seq_key(final, private marker, intermediate)
    std::string_view mnemonic;
};

inline constexpr auto kCsiFunctions = std::to_array<Function>({
    {seq_key('@'), "ICH"},
    {seq_key('A'), "CUU"},
    {seq_key('B'), "CUD"},
    {seq_key('C'), "CUF"},
    {seq_key('D'), "CUB"},
    {seq_key('E'), "CNL"},
    {seq_key('F'), "CPL"},
    {seq_key('G'), "CHA"},
    {seq_key('H'), "CUP"},
    {seq_key('I'), "CHT"},
    {seq_key('J'), "ED"},
    {seq_key('K'), "EL"},
    {seq_key('L'), "IL"},
    {seq_key('M'), "DL"},
    {seq_key('P'), "DCH"},
    {seq_key('S'), "SU"},
    {seq_key('T'), "SD"},
    {seq_key('X'), "ECH"},
    {seq_key('Z'), "CBT"},
    {seq_key('`'), "HPA"},
    {seq_key('a'), "HPR"},
    {seq_key('b'), "REP"},
    {seq_key('c'), "DA1"},
    {seq_key('d'), "VPA"},
    {seq_key('e'), "VPR"},
    {seq_key('f'), "HVP"},
    {seq_key('g'), "TBC"},
    {seq_key('h'), "SM"},
    {seq_key('l'), "RM"},
    {seq_key('m'), "SGR"},
    {seq_key('n'), "DSR"},
    {seq_key('r'), "DECSTBM"},
    {seq_key('s'), "SCOSC"},
    {seq_key('t'), "XTWINOPS"},
    {seq_key('u'), "SCORC"},
    {seq_key('q', 0, ' '), "DECSCUSR"},
    {seq_key('p', 0, '!'), "DECSTR"},
    {seq_key('q', 0, '"'), "DECSCA"},
    {seq_key('p', 0, '$'), "DECRQM"},
    {seq_key('u', '<'), "kitty pop"},
    {seq_key('u', '='), "kitty set"},
    {seq_key('c', '>'), "DA2"},
    {seq_key('u', '>'), "kitty push"},
    {seq_key('J', '?'), "DECSED"},
    {seq_key('K', '?'), "DECSEL"},
    {seq_key('h', '?'), "DECSET"},
    {seq_key('l', '?'), "DECRST"},
    {seq_key('n', '?'), "DECXCPR"},
    {seq_key('u', '?'), "kitty query"},
    {seq_key('p', '?', '$'), "DECRQM"},
});

// Sorted by key, so lookup is a binary search; checked at compile time.
static_assert(std::is_sorted(kCsiFunctions.begin(), kCsiFunctions.end(),
                             [](const Function& a, const Function& b) { return a.key < b.key; }));
static_assert(std::adjacent_find(kCsiFunctions.begin(), kCsiFunctions.end(), [](const Function& a, const Function& b) {
                  return a.key == b.key;
              }) == kCsiFunctions.end());

constexpr const Function* find_csi_function(uint32_t key) {
    auto it = std::lower_bound(kCsiFunctions.begin(), kCsiFunctions.end(), key,
                               [](const Function& f, uint32_t k) { return f.key < k; });
    return it != kCsiFunctions.end() && it->key == key ? &*it : nullptr;
}

}  // namespace vt

// The key encoder and the paste encoder, with any key a platform could report
// and any text a clipboard could hold. Neither may crash; a key's bytes stay
// short; a bracketed paste cannot end the paste early or leave paste mode
// (no ESC or ETX between its markers), and an unbracketed one carries no line
// feed (line ends become CR, as typed).
//
// Layout of the input: byte 0 picks the modifiers and the action, byte 1 the
// kitty flags and the cursor mode, byte 2 the key's name (one of the named
// keys, or the text that follows when past them); the rest is the key's text
// and, after a NUL, a paste.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/term/view/keys.h"

namespace {

using nuvoterminal::term::keys::Action;
using nuvoterminal::term::keys::Key;
using nuvoterminal::term::keys::KittyFlags;

constexpr std::array<std::string_view, 36> kNames = {
    "up",       "down",   "left",  "right", "home",      "end",   "insert", "delete", "pageup",
    "pagedown", "escape", "enter", "tab",   "backspace", "space", "f1",     "f2",     "f3",
    "f4",       "f5",     "f12",   "f13",   "f20",       "f25",   "f35",    "a",      "A",
    "1",        "!",      "-",     "[",     "é",         "ß",     "\x7f",   "\t",     "\xf0\x9f\x98\x80"};

[[noreturn]] void broken(const char* what, std::string_view bytes) {
    std::fprintf(stderr, "%s: %zu bytes\n", what, bytes.size());
    std::abort();
}

void paste(std::string_view text) {
    const std::string bracketed = nuvoterminal::term::keys::paste(text, true);
    constexpr std::string_view start = "\x1b[200~";
    constexpr std::string_view end = "\x1b[201~";
    if (!bracketed.starts_with(start) || !bracketed.ends_with(end))
        broken("a bracketed paste lost a marker", bracketed);
    const std::string_view inner =
        std::string_view(bracketed).substr(start.size(), bracketed.size() - start.size() - end.size());
    if (inner.find_first_of("\x1b\x03") != std::string_view::npos) broken("a paste can leave paste mode", inner);
    if (inner.size() > text.size()) broken("a bracketed paste grew", inner);

    const std::string typed = nuvoterminal::term::keys::paste(text, false);
    if (typed.find('\n') != std::string::npos) broken("an unbracketed paste types a line feed", typed);
    if (typed.size() > text.size()) broken("an unbracketed paste grew", typed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::size_t nul = rest.find('\0');
    const std::string_view key_text = rest.substr(0, nul);
    const std::string_view pasted = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);

    Key key;
    key.name = data[2] < kNames.size() ? std::string(kNames[data[2]]) : std::string(key_text.substr(0, 8));
    key.text = std::string(key_text);
    key.shift = (data[0] & 1) != 0;
    key.ctrl = (data[0] & 2) != 0;
    key.alt = (data[0] & 4) != 0;
    key.platform = (data[0] & 8) != 0;
    key.action = static_cast<Action>((data[0] >> 4) % 3);
    if ((data[0] & 0x40) != 0 && !key_text.empty()) key.unshifted = static_cast<unsigned char>(key_text[0]);
    const KittyFlags flags = KittyFlags::from_bits(data[1] & 31);
    const bool app_cursor = (data[1] & 32) != 0;

    if (auto bytes = nuvoterminal::term::keys::encode(key, app_cursor, flags)) {
        // The longest form is CSI with a code, modifiers, event type, alternate
        // keys and the key's text as code points: bounded by the text's length.
        if (bytes->size() > 64 + 12 * key.text.size()) broken("a key encodes to too many bytes", *bytes);
    }
    paste(pasted);
    return 0;
}

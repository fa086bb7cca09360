/*
 * Checks a folder path for valid UTF-8 first and control characters second, and words the
 * resulting refusal as the end of a sentence.
 */
#include "src/term/stream/folder.h"

#include "common/utf8.h"

namespace nuvoterminal::term::folder {

std::optional<Refusal> refusal(std::string_view path) {
    // A path that fails both checks is reported as NotUtf8.
    if (!common::utf8::valid(path)) return Refusal::NotUtf8;
    if (common::utf8::has_control(path)) return Refusal::Control;
    return std::nullopt;
}

std::string_view worded(Refusal refusal) {
    switch (refusal) {
        case Refusal::NotUtf8: return "is not UTF-8";
        case Refusal::Control: return "holds a control character";
    }
    return "is refused";
}

}  // namespace nuvoterminal::term::folder

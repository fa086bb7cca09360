/*
 * Turns a clipboard read without text into one log line, its level chosen by the read's kind.
 */
#include "ui/app/paste.h"

namespace ui {

void log_unpasted(std::string_view target, std::string_view who, const ClipboardRead& read) {
    switch (read.kind) {
        case ClipboardRead::Kind::Text: return;
        case ClipboardRead::Kind::Empty: log::debug(target, "{}: no text to paste", who); return;
        case ClipboardRead::Kind::TooLarge:
            // The limit is in bytes; shifting by 20 gives whole MiB, so 3 << 20 prints as 3.
            log::warn(target, "{}: nothing pasted: the clipboard holds {} bytes or more, past the {} MiB a paste takes",
                      who, read.size, kMaxClipboardText >> 20);
            return;
        case ClipboardRead::Kind::NotText:
        case ClipboardRead::Kind::Failed: log::warn(target, "{}: nothing pasted: {}", who, read.why); return;
    }
}

}  // namespace ui

#pragma once
// Where Copy, Cut and Paste read and write plain text. The field's element hands
// in the platform's clipboard; tests hand in a memory one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/base/clipboard.h"
#include "ui/element/window_id.h"

namespace ui {
class App;
}

namespace nuvo_component::forms::text {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Reads the clipboard's text for a paste: `done` gets it, or why there is
    // none, once, on another thread or before this returns, unless the read is
    // given up through the hold returned. Another program's text may take long
    // to come, or be large (ui::WindowPlatform::read_clipboard).
    virtual ui::ClipboardReading read(std::function<void(ui::ClipboardRead)> done) = 0;
    virtual void write_text(std::string text) = 0;
    // Writes as `write_text` does, later: a Copy or Cut that waits behind a
    // paste runs when this clipboard object is long gone, not the clipboard.
    virtual std::function<void(std::string)> writer() = 0;
};

// Where a field tells that a paste found nothing it could paste, and why (the
// owner did not answer, sent too slowly or stopped, holds no text, or holds too
// much), and the window the field is in. The application installs it as a
// global and tells the user in its own words, in that window; without it the
// field only logs.
struct PasteFailures {
    std::function<void(const ui::ClipboardRead& read, ui::WindowId window, ui::App& app)> tell;
};

// Where a field tells that its paste has waited long (ui::PendingPaste's
// kLongWait), with the window the field is in, and, for such a paste, that it
// ended, however it ended: that it landed or failed, was given up, or the
// field is gone. `field` tells the fields' pastes apart. The application
// installs it as a global and says in its own words, until the paste ends,
// that a paste is coming in and that Escape gives it up; without it nothing is
// said.
struct PasteWaits {
    std::function<void(uint64_t field, ui::WindowId window, ui::App& app)> waits;
    std::function<void(uint64_t field, ui::App& app)> ended;
};

class MemoryClipboard final : public Clipboard {
public:
    ui::ClipboardReading read(std::function<void(ui::ClipboardRead)> done) override {
        done(item ? ui::clipboard_read_of(*item) : ui::ClipboardRead::empty());
        return {};
    }
    void write_text(std::string text) override { item = std::move(text); }
    std::function<void(std::string)> writer() override {
        return [this](std::string text) { item = std::move(text); };
    }
    std::optional<std::string> item;
};

}  // namespace nuvo_component::forms::text

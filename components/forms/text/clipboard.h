#pragma once
// Where Copy, Cut and Paste read and write plain text. The field's element hands
// in the platform's clipboard; tests hand in a memory one.

#include <optional>
#include <string>

namespace nuvo_component::forms::text {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's item as text; none when it holds no text.
    virtual std::optional<std::string> read_text() = 0;
    virtual void write_text(std::string text) = 0;
};

class MemoryClipboard final : public Clipboard {
public:
    std::optional<std::string> read_text() override { return item; }
    void write_text(std::string text) override { item = std::move(text); }
    std::optional<std::string> item;
};

}  // namespace nuvo_component::forms::text

#pragma once
// A clipboard whose owner answers when the test says, as another program's
// does: each read waits in `asked` for the test to answer it, the reads given
// up are counted, and what a Copy or Cut writes is kept.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/forms/text/clipboard.h"
#include "ui/base/clipboard.h"

namespace nuvo_component::forms::text::fakes {

struct LaterClipboard final : Clipboard {
    std::vector<std::function<void(ui::ClipboardRead)>> asked;
    std::size_t given_up = 0;
    std::optional<std::string> written;
    ui::ClipboardReading read(std::function<void(ui::ClipboardRead)> done) override {
        asked.push_back(std::move(done));
        return ui::ClipboardReading([this] { ++given_up; });
    }
    void write_text(std::string text) override { written = std::move(text); }
    std::function<void(std::string)> writer() override {
        return [this](std::string text) { written = std::move(text); };
    }
};

}  // namespace nuvo_component::forms::text::fakes

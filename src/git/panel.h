#pragma once
// The Git tab of the main window's right column. It follows one folder, the
// shown session's, and tells its subscribers when one of its actions finished
// (`Acted`). It keeps the folder it follows; its body is empty.
#include <filesystem>

#include "ui/app/app.h"
#include "ui/element/element.h"

namespace ui {
class Window;
}

namespace nuvoterminal::git::panel {

inline constexpr const char* kTarget = "nuvoterminal::git::panel";

// A stage, unstage, discard or commit has finished.
struct Acted {};

class GitPanel {
public:
    explicit GitPanel(std::filesystem::path folder) : folder_(std::move(folder)) {}
    GitPanel(GitPanel&&) noexcept = default;
    GitPanel& operator=(GitPanel&&) = delete;

    static GitPanel make(std::filesystem::path folder, ui::Window& window, ui::Context<GitPanel>& cx);

    // Follows `folder`; the same folder (compared component by component) changes nothing.
    void show(const std::filesystem::path& folder, ui::Context<GitPanel>& cx);

    ui::AnyElement render(ui::Window& window, ui::Context<GitPanel>& cx);

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace nuvoterminal::git::panel

namespace nuvoterminal::git {
using panel::Acted;
using panel::GitPanel;
}  // namespace nuvoterminal::git

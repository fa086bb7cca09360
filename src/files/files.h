#pragma once
// The Files tab of the main window's right column: a tree of the shown
// session's folder. The workspace tells it which folder to show. Listing,
// Git marks and the tree itself come with the Files panel's own work; until
// then it keeps its root and counts the roots it was given.
#include <cstdint>
#include <filesystem>

#include "ui/app/app.h"
#include "ui/element/element.h"

namespace ui {
class Window;
}

namespace nuvoterminal::files {

inline constexpr const char* kTarget = "nuvoterminal::files";

class Files {
public:
    explicit Files(std::filesystem::path root, uint64_t generation = 0)
        : root_(std::move(root)), generation_(generation) {}
    Files(Files&&) noexcept = default;
    Files& operator=(Files&&) = default;

    // Shows `folder`; another root starts a fresh state under the next generation.
    void show(const std::filesystem::path& folder, ui::Context<Files>& cx);

    ui::AnyElement render(ui::Window& window, ui::Context<Files>& cx);

    const std::filesystem::path& root() const { return root_; }
    uint64_t generation() const { return generation_; }

private:
    std::filesystem::path root_;
    uint64_t generation_ = 0;
};

}  // namespace nuvoterminal::files

namespace nuvoterminal {
using files::Files;
}

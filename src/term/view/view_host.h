#pragma once
// The view as its pump, its notices presenter and its herdr task see it, for
// the length of one update of the view: the workspace's events, the program's
// pseudo-terminal, the clipboard, the colour scheme, the desktop's
// notifications and the expiry timers.
#include <chrono>
#include <string>

#include "src/term/herdr/follow.h"
#include "src/term/view/view.h"

namespace nuvoterminal::term::view {

class TerminalView::Host final : public pump::Host, public notices::Outlet, public herdr::Host {
public:
    Host(TerminalView& view, ui::Context<TerminalView>& cx) : view_(view), cx_(cx) {}

    void emit(TerminalEvent event) override;
    void write(std::string_view bytes) override;
    void copy(std::string_view text, bool primary) override;
    vt::Rgb colour(std::size_t index) override;
    vt::WindowSize text_area() override;
    notices::Presenter& notices() override { return view_.notices_; }
    notices::Outlet& outlet() override { return *this; }
    bool in_view() override;
    ui::Clock::time_point now() override;

    void show(const std::string& id, const std::string& title, const std::string& body) override;
    void dismiss(const std::string& id) override;
    void expire_later(std::string id, uint64_t count, std::chrono::milliseconds after) override;
    void restated(std::optional<status::State> state) override;

    uint32_t pid() override { return view_.pid(); }
    int terminal() override { return view_.pty_.master(); }
    uint64_t folder_reports() override { return view_.pump_.program().folder_reports; }
    void agents(const std::vector<std::pair<std::string, status::Record>>& records) override;
    void folder(const std::filesystem::path& path) override;
    void following(bool herdr) override { view_.herdr_running_ = herdr; }

private:
    TerminalView& view_;
    ui::Context<TerminalView>& cx_;
};

}  // namespace nuvoterminal::term::view

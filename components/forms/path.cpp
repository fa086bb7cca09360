/*
 * Asks the desktop for paths and hands the answer to callbacks on the UI thread. A request yields
 * a receiver, a detached coroutine waits on it, and the outcome is sorted into failure,
 * cancellation or chosen paths. The window is kept by id and looked up again before a callback
 * runs, since it can close while the dialog is open. The field's button uses the same route and
 * writes the first path into its text input.
 */
#include "components/forms/path.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/utf8.h"
#include "components/buttons/button.h"
#include "components/forms/input.h"
#include "components/primitives/icon.h"
#include "components/theme/theme.h"
#include "ui/base/log.h"
#include "ui/element/window.h"

namespace nuvo_component::forms::path {

namespace {

constexpr std::string_view kTarget = "nuvo_component::forms::path";

// Runs `f` with the window, once the answer is back on the UI thread; logs
// when the window went first.
template <class F>
void in_window(ui::AsyncApp& cx, ui::WindowId window, const std::string& name, F&& f) {
    // Two results are nested here: the outer one fails when the update itself cannot run, the
    // inner one when the lookup finds no such window. `f` runs inside this call, so callers may
    // capture locals by reference.
    auto delivered = cx.update([&](ui::App& app) -> ui::Result<void> {
        auto w = std::dynamic_pointer_cast<ui::Window>(app.window(window));
        if (!w) return ui::fail("window {} is closed", window.value);
        f(*w, app);
        return {};
    });
    if (!delivered) {
        ui::log::error(kTarget, "{}: window closed first: {}", name, delivered.error().alternate());
    } else if (!*delivered) {
        ui::log::error(kTarget, "{}: window closed first: {}", name, delivered->error().alternate());
    }
}

// Parameters are taken by value because they must live in the coroutine's frame across the wait;
// references to the caller's variables would dangle.
ui::Task<void> await_answer(std::string name, ui::Receiver<ui::desktop::OpenPanelAnswer> rx, ui::WindowId window,
                            ChosenFn done, FailedFn failed, ui::AsyncApp cx) {
    // The answer has three layers, checked from the outside in: no value when the channel closed,
    // an error when the panel failed, and an empty inner optional when the user cancelled.
    std::optional<ui::desktop::OpenPanelAnswer> answer = co_await rx.recv();
    if (!answer) {
        ui::log::error(kTarget, "{}: dialog closed without an answer", name);
        co_return;
    }
    if (!*answer) {
        const ui::desktop::OpenPanelError& error = answer->error();
        ui::log::error(kTarget, "{}: dialog failed: {}", name, error.error.alternate());
        if (failed) in_window(cx, window, name, [&](ui::Window& w, ui::App& app) { failed(error, w, app); });
        co_return;
    }
    if (!answer->value()) {
        ui::log::info(kTarget, "{}: dialog cancelled", name);
        co_return;
    }
    std::vector<std::string> paths = std::move(*answer->value());
    // Stopping here guarantees `done` a non-empty list, which the path field relies on when it
    // takes the front element.
    if (paths.empty()) {
        ui::log::error(kTarget, "{}: dialog chose nothing", name);
        co_return;
    }
    ui::log::info(kTarget, "{}: chose {} paths", name, paths.size());
    in_window(cx, window, name, [&](ui::Window& w, ui::App& app) { done(std::move(paths), w, app); });
}

}  // namespace

void choose(std::string name, ui::desktop::OpenPanelOptions options, ui::Window& window, ui::App& app, ChosenFn done,
            FailedFn failed) {
    // Both branches give a receiver, so a missing panel needs no path of its own: a channel
    // already holding an `Unavailable` error is read by the same coroutine, which reports it
    // through `failed`.
    ui::Receiver<ui::desktop::OpenPanelAnswer> rx = [&] {
        if (const auto* panels = app.try_global<ui::desktop::OpenPanels>(); panels && panels->panel) {
            return panels->panel->prompt_for_paths(std::move(options));
        }
        auto [tx, r] = ui::channel<ui::desktop::OpenPanelAnswer>();
        tx.send(std::unexpected(ui::desktop::OpenPanelError(ui::Error("no open panel on this desktop"),
                                                            ui::desktop::OpenPanelError::Kind::Unavailable)));
        // `r` is a structured binding, which a return statement does not move from implicitly.
        return std::move(r);
    }();
    ui::log::info(kTarget, "{}: dialog opened", name);
    // Detached because nobody keeps the task; it owns what it needs through its captures. The log
    // line above has to come first, as `name` is moved away here.
    app.spawn([name = std::move(name), rx = std::move(rx), id = window.id(), done = std::move(done),
               failed = std::move(failed)](ui::AsyncApp& cx) mutable {
           return await_answer(std::move(name), std::move(rx), id, std::move(done), std::move(failed), cx);
       })
        .detach();
}

std::string display(std::string_view path) { return common::utf8::lossy(path); }

ui::AnyElement PathInput::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    input::Input field(input_);
    field.size(input::Size::Medium);
    field.prefix(
        primitives::icon::Icon(folders_ ? primitives::icon::IconName::Folder : primitives::icon::IconName::File)
            .size(1)
            .color(t.palette.text_subtle));
    const bool folders = folders_;
    // A weak handle, so an open dialog does not keep the text input alive. If the input is gone by
    // the time a path arrives, the failed update is deliberately ignored.
    auto input = input_.downgrade();
    FailedFn failed = on_failed_;
    field.suffix(buttons::button::Button(id_, "Browse…")
                     .tone(buttons::button::Tone::Ghost)
                     .size(buttons::button::Size::Small)
                     .on_click([folders, input, failed](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                         ui::desktop::OpenPanelOptions options;
                         // Exactly one of files and directories is on, matching the icon shown in
                         // the field.
                         options.files = !folders;
                         options.directories = folders;
                         options.multiple = false;
                         options.prompt = "Choose";
                         choose(
                             "path input", std::move(options), w, a,
                             [input](std::vector<std::string> paths, ui::Window&, ui::App& a2) {
                                 (void)input.update(a2, [&](text::TextInput& f, ui::Context<text::TextInput>& cx) {
                                     // With `multiple` off one path is expected, so the front one
                                     // is taken.
                                     f.set_text(display(paths.front()), cx);
                                 });
                             },
                             failed);
                     }));
    return field;
}

}  // namespace nuvo_component::forms::path

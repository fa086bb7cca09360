#pragma once
// The kit's find bar: a query field, the match-case / whole-word / regex
// toggles, a counter, previous and next, close, and (when the owner gives a
// second field) a replace row. It holds no search of its own: the owner keeps
// the fields and the matches, and builds a new widget every frame.
//
//     FindWidget::make("find", query, current, total)
//         .options(opts)
//         .on_step([](bool forward, ui::Window&, ui::App&) { ... })
//         .on_close([](ui::Window&, ui::App&) { ... })
//         .render(window, app);

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "components/editor/find_options.h"
#include "components/forms/text/text_input.h"
#include "ui/base/color.h"
#include "ui/element/element.h"
#include "ui/element/element_id.h"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace nuvo_component::editor::find {

struct FindCounts {
    std::optional<size_t> current;  // 0-based; always below total when present
    size_t total = 0;
};
// A text the owner shows instead of the counts.
struct FindNote {
    std::shared_ptr<const std::string> text;
};
using FindStatus = std::variant<FindCounts, FindNote>;

class FindWidget {
public:
    using OptionsFn = std::function<void(FindOptions, ui::Window&, ui::App&)>;
    using FlagFn = std::function<void(bool, ui::Window&, ui::App&)>;
    using CloseFn = std::function<void(ui::Window&, ui::App&)>;

    // A current index that is not below `total` is dropped with an error log.
    static FindWidget make(ui::ElementId id, ui::Entity<forms::text::TextInput> query, std::optional<size_t> current,
                           size_t total);

    FindWidget options(FindOptions o) &&;
    FindWidget note(std::shared_ptr<const std::string> text) &&;
    FindWidget replace(ui::Entity<forms::text::TextInput> field) &&;
    FindWidget on_options(OptionsFn f) &&;
    FindWidget on_step(FlagFn f) &&;
    FindWidget on_replace(FlagFn f) &&;
    FindWidget on_fold(FlagFn f) &&;
    FindWidget on_close(CloseFn f) &&;

    const FindStatus& status() const { return status_; }
    const FindOptions& current_options() const { return options_; }

    // What the counter shows, and whether in the danger colour (else muted).
    struct Counter {
        std::string text;
        bool danger = false;
    };
    Counter counter(const ui::App& app) const;
    // Previous, next and the replace buttons work only with counts and a match.
    bool stepping() const;

    enum class Toggle : uint8_t { Case, Word, Regex };
    // The options as rendered with one flag set to `on`; logged and handed to
    // `on_options` when a toggle is pressed.
    FindOptions toggled(Toggle which, bool on) const;

    // The element tree of this frame.
    ui::AnyElement render(ui::Window& window, ui::App& app) &&;

private:
    FindWidget(ui::ElementId id, ui::Entity<forms::text::TextInput> query)
        : id_(std::move(id)), query_(std::move(query)) {}

    FindStatus status_;
    ui::ElementId id_;
    ui::Entity<forms::text::TextInput> query_;
    std::optional<ui::Entity<forms::text::TextInput>> replace_;
    std::shared_ptr<OptionsFn> on_options_;
    std::shared_ptr<FlagFn> on_step_;
    std::shared_ptr<FlagFn> on_replace_;
    std::shared_ptr<FlagFn> on_fold_;
    std::shared_ptr<CloseFn> on_close_;
    FindOptions options_;
};

}  // namespace nuvo_component::editor::find

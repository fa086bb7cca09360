/*
 * Builds a text field with a filtered popup of choices under it. Each build brings the owner's
 * selection, the field's text and the keyed `Typing` and `Picker` states into line, and the order
 * counts: a new selection is written to the field, the text is read back as the query, the query
 * filters the rows, and the rows decide whether the list opens and which row is marked. The
 * results go into a `Frame` shared by the key and pointer handlers, whose changes show in the next
 * build.
 */
#include "components/forms/combobox.h"

#include <algorithm>

#include "common/utf8.h"
#include "components/forms/text/actions.h"
#include "components/primitives/icon.h"
#include "components/theme/theme.h"
#include "components/typography/words.h"
#include "ui/app/quoted.h"
#include "ui/app/windows.h"
#include "ui/base/log.h"
#include "ui/element/div.h"
#include "ui/element/window_basics.h"

namespace nuvo_component::forms::combobox {

namespace {

constexpr std::string_view kTarget = "nuvo_component::forms::combobox";

// The first enabled row from `from` stepping by `dir`, wrapping; none when no row is enabled.
std::optional<size_t> next_enabled(const std::vector<Choice>& rows, size_t from, int dir) {
    // The search begins one step past `from` and tries `from` itself last. Adding n before
    // subtracting keeps the unsigned index from wrapping: with n = 4, from = 0 and dir = -1 the
    // first try is (0 + 4 - 1) % 4 = 3. With no rows the loop does not run, so there is no
    // division by zero.
    const size_t n = rows.size();
    for (size_t k = 1; k <= n; ++k) {
        const size_t i = dir > 0 ? (from + k) % n : (from + n - k % n) % n;
        if (!rows[i].disabled) return i;
    }
    return std::nullopt;
}

// What one build worked out, kept alive by the handlers that share it. `rows` and `open` stay as
// that build left them, so a row index refers to the list that was drawn; the entities are read
// live.
struct Frame {
    explicit Frame(ui::ElementId combobox) : id(std::move(combobox)) {}
    ui::ElementId id;
    ui::Entity<text::TextInput> input;
    ui::Entity<Typing> typing;
    ui::Entity<select::Picker> picker;
    std::vector<Choice> rows;  // the filtered list
    bool open = false;
    std::shared_ptr<ChangeFn> on_change;
};

void pick(const Frame& f, size_t row, ui::Window& window, ui::App& app) {
    // The mark can rest on a disabled row when no row is enabled, and Enter then picks nothing.
    if (row >= f.rows.size() || f.rows[row].disabled) return;
    const Choice& c = f.rows[row];
    ui::log::info(kTarget, "combobox {}: {}", f.id, ui::quoted(c.value.view()));
    f.input.update(app, [&](text::TextInput& t, ui::Context<text::TextInput>& cx) { t.set_text(c.label.str(), cx); });
    // `text` gets the same label as the field, so the next build sees no change of text. Otherwise
    // it would clear `dismissed` and open the list again.
    f.typing.update(app, [&](Typing& t, ui::Context<Typing>& cx) {
        t.text = c.label.str();
        t.dismissed = true;
        cx.notify();
    });
    // Only the owner changes the selection. If it does not pass the new value back, leaving the
    // field restores the old label, unless free text is on.
    if (f.on_change && *f.on_change) (*f.on_change)(c.value, window, app);
}

void mark(const Frame& f, int dir, ui::App& app) {
    f.picker.update(app, [&](select::Picker& p, ui::Context<select::Picker>& cx) {
        if (auto i = next_enabled(f.rows, p.marked, dir)) p.marked = *i;
        p.open = true;
        cx.notify();
    });
}

}  // namespace

std::vector<Choice> matching(std::span<const Choice> choices, std::string_view query) {
    const std::string q = typography::words::lower(common::utf8::trim(query));
    std::vector<Choice> out;
    for (const Choice& c : choices) {
        if (q.empty() || typography::words::lower(c.label.view()).find(q) != std::string::npos ||
            (c.detail && typography::words::lower(c.detail->view()).find(q) != std::string::npos)) {
            out.push_back(c);
        }
    }
    return out;
}

ui::AnyElement Combobox::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    auto f = std::make_shared<Frame>(id_);
    f->input = input_;
    f->on_change = on_change_;
    ui::Entity<text::TextInput> input = input_;
    f->typing = ui::use_keyed_state<Typing>(window, ui::ElementId(id_, "typing"), app, [&](ui::Context<Typing>& cx) {
        Typing typing;
        typing.subscription = cx.subscribe<text::InputEvent>(
            input,
            [](Typing& self, ui::Entity<text::TextInput> field, const text::InputEvent& ev, ui::Context<Typing>& tcx) {
                if (ev == text::InputEvent::Focused) {
                    // The field opens on the selection's whole label selected, so
                    // what the user types replaces it rather than adding to it.
                    if (self.label && !self.label->empty() && field.read(tcx.app()).text() == *self.label) {
                        field.update(tcx.app(), [](text::TextInput& ti, ui::Context<text::TextInput>& c) {
                            ti.select(0, ti.text().size(), c);
                        });
                    }
                    return;
                }
                if (ev != text::InputEvent::Blurred) return;
                self.dismissed = false;
                // With "Inter" selected and "Int" typed, the field returns to "Inter". With
                // nothing selected the label is empty and the field is cleared. In free text mode
                // there is no label, so the text stays.
                if (self.label && field.read(tcx.app()).text() != *self.label) {
                    ui::log::info(kTarget, "combobox: kept {}", ui::quoted(*self.label));
                    field.update(tcx.app(), [&](text::TextInput& ti, ui::Context<text::TextInput>& c) {
                        ti.set_text(*self.label, c);
                    });
                    self.text = *self.label;
                }
                tcx.notify();
            });
        return typing;
    });
    f->picker = ui::use_keyed_state<select::Picker>(window, ui::ElementId(id_, "picker"), app,
                                                    [](ui::Context<select::Picker>&) { return select::Picker{}; });

    std::optional<std::string> selected_label;
    if (selected_) {
        auto it =
            std::find_if(choices_.begin(), choices_.end(), [&](const Choice& c) { return c.value == *selected_; });
        if (it != choices_.end()) selected_label = it->label.str();
    }
    const bool focused = input_.read(app).focus_handle().is_focused(window);

    // A new selection reaches the field unless the user is typing in it.
    std::optional<std::string> target;
    f->typing.update(app, [&](Typing& ty, ui::Context<Typing>&) {
        // Compares with the selection last handled, so the field is not rewritten in each build.
        // The selection is recorded even if focus holds back the write below; outside free text
        // mode, `label` then brings the field up to date when it is left.
        if (ty.shown && *ty.shown == selected_) return;
        ty.shown = selected_;
        if (selected_label) {
            target = selected_label;
        } else if (!free_text_) {
            target = std::string();
        }
    });
    if (target && !focused && input_.read(app).text() != *target) {
        ui::log::info(kTarget, "combobox {}: shows {}", id_, ui::quoted(*target));
        input_.update(app, [&](text::TextInput& ti, ui::Context<text::TextInput>& cx) { ti.set_text(*target, cx); });
    }

    std::string query = input_.read(app).text();
    const bool dismissed = f->typing.update(app, [&](Typing& ty, ui::Context<Typing>&) {
        ty.label = free_text_ ? std::nullopt : std::optional<std::string>(selected_label.value_or(""));
        // Text that differs from the last build's cancels a dismissal, whether it was typed or
        // written by the step above.
        if (ty.text != query) {
            ty.text = query;
            ty.dismissed = false;
        }
        return ty.dismissed;
    });
    // The whole list shows while the field still displays the selection.
    if (selected_label && query == *selected_label) query.clear();
    f->rows = matching(choices_, query);
    // A query without matches closes the list, and the arrow and Enter actions then go through to
    // the field.
    f->open = focused && !dismissed && !f->rows.empty();

    const auto [marked, reveal_result] = [&] {
        f->picker.update(app, [&](select::Picker& p, ui::Context<select::Picker>&) {
            if (p.open != f->open) {
                p.open = f->open;
                // The mark jumps to the selected row only in the build that opens the list, so
                // later builds keep what the arrow keys marked.
                if (f->open && selected_) {
                    auto it = std::find_if(f->rows.begin(), f->rows.end(),
                                           [&](const Choice& c) { return !c.disabled && c.value == *selected_; });
                    if (it != f->rows.end()) p.marked = static_cast<size_t>(it - f->rows.begin());
                }
            }
            // Filtering can leave the mark past the end or on a disabled row. With `marked` at 5
            // and three rows left, the first of them disabled, it moves to row 1; with all three
            // disabled it rests on row 2, which `pick` refuses.
            if (p.marked >= f->rows.size() || f->rows[p.marked].disabled) {
                auto first = std::find_if(f->rows.begin(), f->rows.end(), [](const Choice& c) { return !c.disabled; });
                p.marked = first != f->rows.end() ? static_cast<size_t>(first - f->rows.begin())
                           : f->rows.empty()      ? 0
                                                  : f->rows.size() - 1;
            }
        });
        const size_t m = f->picker.read(app).marked;
        return std::pair{m, options::reveal(f->picker, &select::Picker::revealed, f->open, m, app)};
    }();

    ui::Div root;
    root.id(id_).relative();
    // Captured on the root, these actions arrive here before the field inside handles them. With
    // the list closed they are not stopped, so the key keeps its meaning in the field.
    root.capture_action<text::actions::Up>(
        [f](const text::actions::Up&, ui::DispatchControl& control, ui::Window&, ui::App& a) {
            if (!f->open) return;
            control.stop_propagation();
            mark(*f, -1, a);
        });
    root.capture_action<text::actions::Down>(
        [f](const text::actions::Down&, ui::DispatchControl& control, ui::Window&, ui::App& a) {
            if (f->open) {
                control.stop_propagation();
                mark(*f, 1, a);
                return;
            }
            // A dismissed list opens again, and this press moves no mark. A list closed for want
            // of matches lets the action go on.
            if (!f->typing.read(a).dismissed) return;
            control.stop_propagation();
            f->typing.update(a, [](Typing& ty, ui::Context<Typing>& cx) {
                ty.dismissed = false;
                cx.notify();
            });
        });
    root.capture_action<text::actions::Enter>(
        [f](const text::actions::Enter&, ui::DispatchControl& control, ui::Window& w, ui::App& a) {
            if (!f->open) return;
            control.stop_propagation();
            // The mark is read at the press rather than taken from this build's `marked`, since an
            // arrow key may have moved it in between.
            pick(*f, f->picker.read(a).marked, w, a);
        });
    root.on_key_down([f](const ui::KeyDownEvent& e, ui::Window& w, ui::App& a) {
        // Escape is stopped only while the list is open; otherwise it travels on to the elements
        // around. Closing leaves the typed text in the field.
        if (!f->open || e.keystroke.key != "escape") return;
        ui::stop_propagation(w);
        f->typing.update(a, [](Typing& ty, ui::Context<Typing>& cx) {
            ty.dismissed = true;
            cx.notify();
        });
    });

    input::Input field(input_);
    field.size(size_).suffix(
        primitives::icon::Icon(primitives::icon::IconName::ChevronsUpDown).size(0).color(t.palette.text_subtle));
    root.child(std::move(field));
    root.child(select::measure_anchor(f->picker));
    if (f->open) {
        const select::Picker& p = f->picker.read(app);
        std::vector<SharedString> chosen;
        if (selected_) chosen.push_back(*selected_);
        root.child(options::Popup(ui::ElementId(id_, "list"), f->rows, p.anchor,
                                  [f](size_t row, ui::Window& w, ui::App& a) { pick(*f, row, w, a); })
                       .marked(marked)
                       .selected(std::move(chosen))
                       .scroll(p.scroll)
                       .reveal(reveal_result));
    }
    return root;
}

}  // namespace nuvo_component::forms::combobox

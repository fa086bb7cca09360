#include "components/forms/catalogs.h"

#include <algorithm>
#include <utility>

#include "components/theme/theme.h"
#include "ui/app/windows.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace nuvo_component::forms::catalogs {

namespace {

constexpr std::string_view kTarget = "nuvo_component::forms::catalogs";

bool same(const std::vector<options::Choice>& a, const std::vector<options::Choice>& b) {
    return std::ranges::equal(a, b, [](const options::Choice& x, const options::Choice& y) {
        return x.value == y.value && x.label == y.label;
    });
}

// Lists the families off the UI thread, then fills the catalog and asks the
// picker's window for a frame when they changed; once more when the field was
// used meanwhile.
ui::Task<void> list_families(ui::WeakEntity<Catalog> self, std::function<std::vector<std::string>()> lister,
                             ui::WindowId window, ui::AsyncApp cx) {
    for (;;) {
        std::vector<std::string> names = co_await cx.background().spawn(lister);
        auto families = std::make_shared<const std::vector<options::Choice>>(family_choices(names));
        bool changed = false;
        bool again = false;
        auto alive = self.update(cx, [&](Catalog& c, ui::Context<Catalog>& ccx) {
            changed = !c.families || !same(*c.families, *families);
            if (changed) {
                c.families = families;
                ccx.notify();
            }
            again = std::exchange(c.again, false);
            c.busy = again;
        });
        if (!alive) co_return;
        if (changed) {
            ui::log::info(kTarget, "font picker: {} families", families->size());
            (void)cx.update([&](ui::App& app) {
                if (auto w = std::dynamic_pointer_cast<ui::Window>(app.window(window))) w->refresh();
            });
        }
        if (!again) co_return;
    }
}

// Lists the families, or once more after the listing that runs.
void list(Catalog& c, ui::Context<Catalog>& cx) {
    if (!c.lister) return;
    if (c.busy) {
        c.again = true;
        return;
    }
    c.busy = true;
    c.listing = cx.spawn([lister = c.lister, window = c.window](ui::WeakEntity<Catalog> self, ui::AsyncApp& acx) {
        return list_families(std::move(self), lister, window, acx);
    });
}

}  // namespace

std::vector<options::Choice> family_choices(const std::vector<std::string>& names) {
    std::vector<options::Choice> out;
    out.reserve(names.size());
    for (const std::string& n : names) {
        if (n.starts_with(".")) continue;
        out.emplace_back(n, n);
    }
    return out;
}

ui::AnyElement FontPicker::build(ui::Window& window, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    auto catalog =
        ui::use_keyed_state<Catalog>(window, ui::ElementId(id_, "families"), app, [&](ui::Context<Catalog>& cx) {
            Catalog c;
            c.window = window.id();
            if (const auto& ts = window.text_system()) {
                c.lister = ts->font_name_lister();
                list(c, cx);
                // A family installed since the list was made is offered once the field is used.
                c.field = cx.subscribe<text::InputEvent>(
                    input_, [](Catalog& self, ui::Entity<text::TextInput>, const text::InputEvent& event,
                               ui::Context<Catalog>& ccx) {
                        if (event == text::InputEvent::Focused || event == text::InputEvent::Changed) list(self, ccx);
                    });
            } else {
                c.families = std::make_shared<const std::vector<options::Choice>>();
            }
            return c;
        });
    std::vector<options::Choice> choices;
    if (const auto& f = catalog.read(app).families) {
        choices = *f;
    } else if (selected_) {
        // Until the list arrives the selection is its one entry, so that the
        // field shows the chosen family from the first frame on: a selection
        // missing from the choices would empty the field and stay shown so.
        choices.emplace_back(*selected_, *selected_);
    }

    combobox::Combobox box(id_, input_, std::move(choices));
    box.selected(selected_).size(input::Size::Medium);
    if (on_change_) {
        box.on_change([f = on_change_](SharedString family, ui::Window& w, ui::App& a) {
            if (*f) (*f)(std::move(family), w, a);
        });
    }
    ui::Div col;
    col.flex().flex_col().gap(ui::rems(0.5f)).child(std::move(box));
    if (selected_) {
        col.child(ui::div()
                      .font_family(*selected_)
                      .text_size(ui::px(16 * t.text_scale))
                      .text_color(t.palette.text_muted)
                      .child(std::string(kPreview)));
    }
    return col;
}

}  // namespace nuvo_component::forms::catalogs

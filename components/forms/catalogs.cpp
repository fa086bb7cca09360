#include "components/forms/catalogs.h"

#include "components/theme/theme.h"
#include "ui/app/windows.h"
#include "ui/base/log.h"
#include "ui/element/window.h"
#include "ui/text/text_system.h"

namespace nuvo_component::forms::catalogs {

namespace {

constexpr std::string_view kTarget = "nuvo_component::forms::catalogs";

// Lists the families off the UI thread, then fills the catalog and asks the
// picker's window for a frame.
ui::Task<void> list_families(ui::WeakEntity<Catalog> self, std::function<std::vector<std::string>()> lister,
                             ui::WindowId window, ui::AsyncApp cx) {
    std::vector<std::string> names = co_await cx.background().spawn(std::move(lister));
    auto families = std::make_shared<const std::vector<options::Choice>>(family_choices(names));
    ui::log::info(kTarget, "font picker: {} families", families->size());
    (void)self.update(cx, [&](Catalog& c, ui::Context<Catalog>& ccx) {
        c.families = families;
        ccx.notify();
    });
    (void)cx.update([&](ui::App& app) {
        if (auto w = std::dynamic_pointer_cast<ui::Window>(app.window(window))) w->refresh();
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
            if (const auto& ts = window.text_system()) {
                c.listing = cx.spawn([lister = ts->font_name_lister(), id = window.id()](ui::WeakEntity<Catalog> self,
                                                                                         ui::AsyncApp& acx) {
                    return list_families(std::move(self), std::move(lister), id, acx);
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

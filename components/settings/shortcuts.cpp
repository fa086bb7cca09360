/*
 * Lists keyboard shortcuts under group headings, narrowed by a search field. from_keymap turns key
 * bindings into Shortcut values, one for each binding that applies in a given context stack. On
 * each build the list reads the search text, passes its items through matching and then grouped,
 * and draws one section per remaining group. Those three functions return new vectors and leave
 * their input unchanged, so filtering never loses an item.
 */
#include "components/settings/shortcuts.h"

#include <algorithm>

#include "components/forms/input.h"
#include "components/primitives/icon.h"
#include "components/theme/theme.h"
#include "components/typography/ellipsis.h"
#include "components/typography/inline.h"
#include "components/typography/keys.h"
#include "components/typography/words.h"
#include "ui/element/div.h"

namespace nuvo_component::settings::shortcuts {

namespace {

// A binding without a predicate applies everywhere; one with a predicate needs a match at a depth
// above zero in the stack.
bool applies(const ui::KeyBinding& binding, std::span<const ui::KeyContext> stack) {
    return !binding.predicate() || binding.predicate()->depth(stack) > 0;
}

// The search field: the owner's text input in the kit's decorated input,
// behind a search icon.
forms::input::Input search_field(const ui::Entity<forms::text::TextInput>& search, const theme::Theme& t) {
    forms::input::Input field(search);
    field.size(forms::input::Size::Medium)
        .prefix(primitives::icon::Icon(primitives::icon::IconName::Search).size(1).color(t.palette.text_subtle));
    return field;
}

}  // namespace

// Results follow the order of the entries. An action with two applicable bindings gives two items
// with the same label, and one with none gives no item. Each entry's action pointer must be set,
// as it is dereferenced here.
std::vector<Shortcut> from_keymap(const ui::Keymap& keymap, std::span<const ShortcutEntry> entries,
                                  std::span<const ui::KeyContext> stack) {
    std::vector<Shortcut> out;
    for (const ShortcutEntry& entry : entries) {
        for (const ui::KeyBinding& binding : keymap.bindings_for_action(*entry.action)) {
            if (applies(binding, stack)) out.push_back({entry.group, entry.label, binding.keystrokes_text()});
        }
    }
    return out;
}

// Keeps the items that contain every word of the search, in any order and ignoring case, so "tab
// new" finds "New Tab". A blank search has no words, and all_of over nothing is true, so it keeps
// everything.
std::vector<Shortcut> matching(std::span<const Shortcut> items, std::string_view search) {
    std::vector<std::string> words = typography::words::split_white(search);
    for (std::string& w : words) w = typography::words::lower(w);
    std::vector<Shortcut> kept;
    for (const Shortcut& item : items) {
        const std::string label = typography::words::lower(item.label);
        const std::string keys = typography::words::lower(item.keys);
        // The keys as the user reads them too: "super" finds what shows as "Super+T".
        const std::string shown = typography::words::lower(typography::keys::spelled(item.keys));
        // Each word may match a different text: for "copy ctrl", the first can come from the label
        // and the second from the keys. Words match as substrings, so "cop" is enough for "Copy".
        const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
            return label.find(w) != std::string::npos || keys.find(w) != std::string::npos ||
                   shown.find(w) != std::string::npos;
        });
        if (all) kept.push_back(item);
    }
    return kept;
}

// Groups appear in the order of their first item, and items keep their order within a group. Items
// of one group need not be adjacent: Edit, View, Edit gives Edit with two entries, then View with
// one.
std::vector<ShortcutGroup> grouped(std::span<const Shortcut> items) {
    std::vector<ShortcutGroup> groups;
    for (const Shortcut& s : items) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const ShortcutGroup& g) { return g.name == s.group; });
        // Inserting may reallocate the vector, so the iterator is taken from the insert's result
        // before it is used below.
        if (it == groups.end()) it = groups.insert(groups.end(), ShortcutGroup{s.group, {}});
        it->entries.push_back(s);
    }
    return groups;
}

ui::AnyElement KeyboardShortcutsList::build(ui::Window&, ui::App& app) {
    const theme::Theme& t = theme::ActiveTheme::theme(app);
    const auto& p = t.palette;
    // Filtering comes before grouping, so a group with no matching item gets no heading.
    const std::vector<Shortcut> kept = matching(items_, search_.read(app).text());

    ui::Div list;
    // The field is added whatever the matches are, so a search that finds nothing can still be
    // edited.
    list.flex_col().child(search_field(search_, t));
    for (const ShortcutGroup& group : grouped(kept)) {
        ui::Div section;
        section.flex_col().child(ui::div()
                                     .pt(ui::rems(0.75f))
                                     .pb(ui::rems(0.25f))
                                     .text_size(ui::rems(11 * t.text_scale / 16))
                                     .font_weight(ui::FontWeight{500})
                                     .text_color(p.text_subtle)
                                     .child(group.name));
        for (const Shortcut& s : group.entries) {
            // The label takes the spare width and may shrink to nothing, which leaves Ellipsis to
            // cut long text; the keys do not shrink and stay fully visible.
            section.child(ui::div()
                              .flex_row()
                              .items_center()
                              .justify_between()
                              .gap(ui::rems(0.5f))
                              .padding_y(ui::rems(0.375f))
                              .border_b(1)
                              .border_color(p.border)
                              .text_size(ui::rems(12 * t.text_scale / 16))
                              .child(ui::div().flex_1().min_w(ui::px(0)).child(typography::fit::Ellipsis(s.label)))
                              .child(ui::div().flex_none().child(typography::inline_::KbdCombo(s.keys))));
        }
        list.child(std::move(section));
    }
    return list;
}

}  // namespace nuvo_component::settings::shortcuts

/*
 * Turns a message key into finished text. `text` takes the template from the application's
 * overrides when the current locale has the key there, otherwise from the built-in table, and runs
 * it through `fill`. `fill` hands a bad template back as an error value, while `text` and the
 * table lookup print theirs to stderr and abort.
 */
#include "components/i18n/i18n.h"

#include "ui/app/app.h"

#include "components/i18n/builtin.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace nuvo_component::i18n {
namespace {

[[noreturn]] void stop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

}  // namespace

namespace builtin {

std::string_view builtin(std::string_view locale, std::string_view key) {
    // An exact match: another Chinese tag such as "zh" or "zh-TW" gets English, as does an unknown
    // locale.
    const bool chinese = locale == "zh-CN";
    for (const Entry& e : kTable) {
        if (e.key == key) return chinese ? e.zh : e.en;
    }
    stop(fmt::format("no builtin message \"{}\"", key));
}

}  // namespace builtin

// Consumes `tmpl` from the front, one placeholder a pass. With name = "Ann", "Hi {name}!" appends
// "Hi " and "Ann", leaving "!", which has no brace and ends the loop. A lone "}" outside a
// placeholder is copied as it stands.
std::expected<std::string, std::string> fill(std::string_view tmpl, const Args& args) {
    std::string out;
    out.reserve(tmpl.size());
    while (true) {
        size_t open = tmpl.find('{');
        if (open == std::string_view::npos) {
            out.append(tmpl);
            return out;
        }
        out.append(tmpl.substr(0, open));
        size_t close = tmpl.find('}', open + 1);
        if (close == std::string_view::npos) return std::unexpected(std::string("a { without }"));
        std::string_view name = tmpl.substr(open + 1, close - open - 1);
        const std::string_view* value = nullptr;
        for (const auto& [n, v] : args) {
            if (n == name) {
                value = &v;
                break;
            }
        }
        if (!value) return std::unexpected(fmt::format("no argument \"{}\"", name));
        out.append(*value);
        tmpl.remove_prefix(close + 1);
    }
}

std::shared_ptr<const std::string> text(const I18n* i18n, std::string_view key, const Args& args) {
    std::string_view tmpl;
    std::string overridden;
    bool rtl = false;
    if (i18n) {
        rtl = i18n->right_to_left;
        bool found = false;
        for (const auto& [locale, table] : i18n->overrides) {
            if (locale != i18n->locale) continue;
            if (auto it = table.find(std::string(key)); it != table.end()) {
                overridden = it->second;
                found = true;
            }
            // Leaves after the first table for the locale even when it lacks the key, so a second
            // entry for the same locale is not consulted.
            break;
        }
        tmpl = found ? std::string_view(overridden) : builtin::builtin(i18n->locale, key);
    } else {
        tmpl = builtin::builtin("en-US", key);
    }
    auto filled = fill(tmpl, args);
    if (!filled) stop(fmt::format("\"{}\": {}", key, filled.error()));
    // U+200F, the invisible right-to-left mark, gives the text that base direction even when it
    // starts with Latin letters.
    if (rtl) filled->insert(0, "\u200F");
    return std::make_shared<const std::string>(std::move(*filled));
}

}  // namespace nuvo_component::i18n

namespace nuvo_component::i18n {

std::shared_ptr<const std::string> text(const ui::App& cx, std::string_view key, const Args& args) {
    return text(cx.try_global<I18n>(), key, args);
}

}  // namespace nuvo_component::i18n

#pragma once
// Kit texts are looked up by key at render time, in the current locale, with
// "{name}" placeholders filled from named arguments.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {
class App;
}

namespace nuvo_component::i18n {

using Args = std::vector<std::pair<std::string_view, std::string_view>>;

// The optional application-wide choice of locale and overriding texts.
struct I18n {
    std::string locale = "en-US";
    std::vector<std::pair<std::string, std::unordered_map<std::string, std::string>>> overrides;
    bool right_to_left = false;
};

// Fills each "{name}" with the first argument of that name. There is no escape for braces.
std::expected<std::string, std::string> fill(std::string_view tmpl, const Args& args);

// The text of a key under `i18n` (none: English, left to right). A template that
// cannot be filled stops the program: templates and arguments are the program's own.
std::shared_ptr<const std::string> text(const I18n* i18n, std::string_view key, const Args& args = {});
// The same under the application's `I18n` global, when one is installed.
std::shared_ptr<const std::string> text(const ui::App& cx, std::string_view key, const Args& args = {});

}  // namespace nuvo_component::i18n

/*
 * Loads the settings file in stages: read the bytes, check that they are UTF-8, parse them into a
 * record, then validate its values. A missing file yields the defaults, while a failure at any
 * stage returns an error that names the file.
 */
#include <cerrno>
#include <string>

#include "common/read_file.h"
#include "common/utf8.h"
#include "src/settings/file.h"
#include "src/settings/store.h"
#include "ui/base/log.h"

namespace nuvoterminal::settings::store {

namespace {

constexpr std::string_view kTarget = "nuvoterminal::settings::store";

// The whole file; nullopt when it does not exist.
ui::Result<std::optional<std::string>> read_file(const std::filesystem::path& path) {
    auto text = common::read_file(path, kMaxFileBytes);
    if (!text) {
        // An empty optional inside a successful result lets `load` tell a missing file from one
        // that cannot be read.
        if (text.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>();
        if (text.error() == std::errc::file_too_large) {
            return ui::fail("the file is larger than {} MiB", kMaxFileBytes >> 20);
        }
        return ui::fail(ui::Error::os(text.error().value()));
    }
    if (!common::utf8::valid(*text)) return ui::fail("stream did not contain valid UTF-8");
    return std::optional<std::string>(std::move(*text));
}

}  // namespace

ui::Result<Settings> load(const std::filesystem::path& path) {
    const std::string shown_path = path.string();
    auto text = read_file(path);
    if (!text) return ui::fail(text.error().context(fmt::format("settings: cannot read {}", shown_path)));
    if (!*text) {
        ui::log::info(kTarget, "settings: no file at {}, defaults", shown_path);
        return Settings{};
    }
    auto record = read(**text, kMaxDepth);
    if (!record) {
        const ReadError& e = record.error();
        // A trailing error concerns text after the record and has an empty path, so the message
        // leaves out the key.
        if (e.trailing)
            return ui::fail(ui::Error(e.message).context(fmt::format("settings: {} does not parse", shown_path)));
        return ui::fail("settings: {} does not parse at `{}`: {}", shown_path, e.path, e.message);
    }
    // Parsing settles only keys and types; a number of the right type can still be refused here.
    if (auto ok = record->validate(); !ok) {
        return ui::fail(ok.error().context(fmt::format("settings: {} holds a bad value", shown_path)));
    }
    ui::log::info(kTarget, "settings: loaded {}", shown_path);
    return std::move(*record);
}

}  // namespace nuvoterminal::settings::store

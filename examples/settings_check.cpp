// Checks a settings file the way the program does at start (fonts aside, as
// they need the text system): reads it, validates it and prints the outcome.
// With --write it saves the record back through the atomic save, in the
// program's own layout.
//
//     nuvo_settings_check ~/.config/NUVOTerminal/settings.json
//     nuvo_settings_check --write settings.json
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "src/settings/file.h"
#include "src/settings/store.h"
#include "ui/base/log.h"

int main(int argc, char** argv) {
    bool write_back = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--write") {
            write_back = true;
        } else if (path == nullptr) {
            path = argv[i];
        } else {
            path = nullptr;
            break;
        }
    }
    if (path == nullptr) {
        std::fprintf(stderr, "usage: nuvo_settings_check [--write] PATH\n");
        return 2;
    }
    ui::log::init("nuvoterminal=info");
    namespace store = nuvoterminal::settings::store;
    auto record = store::load(std::filesystem::path(path));
    if (!record) {
        std::printf("%s\n", record.error().alternate().c_str());
        return 1;
    }
    std::printf("%s: valid\n", path);
    if (write_back) {
        if (auto ok = store::save(std::filesystem::path(path), *record); !ok) {
            std::printf("%s\n", ok.error().alternate().c_str());
            return 1;
        }
        std::printf("%s: written\n", path);
    }
    return 0;
}

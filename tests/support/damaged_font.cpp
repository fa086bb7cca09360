#include "support/damaged_font.h"

#include <fontconfig/fontconfig.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "support/font_folder.h"

namespace test_support {

DamagedFont::DamagedFont() {
    const std::optional<std::string> bytes = renamed_font(kFamily);
    if (!bytes || dir_.path().empty()) return;
    std::filesystem::create_directories(dir_ / "fonts");
    std::filesystem::create_directories(dir_ / "cache");
    file_ = dir_ / "fonts" / "NuvoBrokenMono.ttf";
    std::ofstream(file_, std::ios::binary) << *bytes;
    config_ = dir_ / "fonts.conf";
    write_fontconfig_file(config_, dir_ / "fonts", dir_ / "cache");
    // Dated a minute back: a file's time can run ahead of time(), which
    // fontconfig dates its configuration by, into the next second, and it would
    // then take the folder for changed since and read the system's
    // configuration in place of this one.
    const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    for (const auto& made : {file_, dir_ / "fonts", config_}) std::filesystem::last_write_time(made, before);
    ready_ = true;
}

DamagedFont::~DamagedFont() {
    if (!listing_) return;
    FcConfigSetCurrent(before_);
    FcConfigDestroy(before_);
    FcConfigDestroy(listing_);
}

bool DamagedFont::list() {
    if (!ready_ || listing_) return listing_ != nullptr;
    FcConfig* config = FcConfigCreate();
    // Building the fonts scans the folder and writes its cache.
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(config_.c_str()), FcTrue) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return false;
    }
    before_ = FcConfigReference(nullptr);
    if (!FcConfigSetCurrent(config)) {
        FcConfigDestroy(before_);
        FcConfigDestroy(config);
        return false;
    }
    listing_ = config;
    return true;
}

void DamagedFont::damage() { std::filesystem::resize_file(file_, 4096); }

}  // namespace test_support

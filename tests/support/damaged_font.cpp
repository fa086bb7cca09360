#include "support/damaged_font.h"

#include <fontconfig/fontconfig.h>

#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace test_support {

namespace {

constexpr const char* kSource = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr std::string_view kSourceFamily = "DejaVu Sans Mono";

// Replaces every `from` by `to`, which is as long, so the name table keeps its offsets.
void replace_all(std::string& bytes, std::string_view from, std::string_view to) {
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
    }
}

// The name table's Windows entries: UTF-16, big-endian.
std::string utf16be(std::string_view ascii) {
    std::string out;
    for (char c : ascii) {
        out.push_back('\0');
        out.push_back(c);
    }
    return out;
}

}  // namespace

DamagedFont::DamagedFont() {
    static_assert(std::string_view(kFamily).size() == kSourceFamily.size());
    std::ifstream in(kSource, std::ios::binary);
    if (!in || dir_.path().empty()) return;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    replace_all(bytes, kSourceFamily, kFamily);
    replace_all(bytes, utf16be(kSourceFamily), utf16be(kFamily));
    std::filesystem::create_directories(dir_ / "fonts");
    std::filesystem::create_directories(dir_ / "cache");
    file_ = dir_ / "fonts" / "NuvoBrokenMono.ttf";
    std::ofstream(file_, std::ios::binary) << bytes;
    config_ = dir_ / "fonts.conf";
    std::ofstream(config_) << "<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig>\n"
                              "  <dir>"
                           << (dir_ / "fonts").string()
                           << "</dir>\n"
                              "  <cachedir>"
                           << (dir_ / "cache").string()
                           << "</cachedir>\n"
                              "</fontconfig>\n";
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

/*
 * Gives fontconfig a private folder of fonts to list, and makes test fonts by renaming the family
 * inside a copy of an installed one. The constructor writes a configuration naming only that
 * folder and its cache, points FONTCONFIG_FILE at it and has fontconfig reload; the destructor
 * undoes this in the same order. Both act on the whole process, so they affect whatever else in it
 * uses fontconfig.
 */
#include "support/font_folder.h"

#include <fontconfig/fontconfig.h>

#include <ctime>
#include <fstream>
#include <iterator>

namespace test_support {

namespace {

constexpr const char* kSource = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr std::string_view kSourceFamily = "DejaVu Sans Mono";

// Replaces every `from` by `to`, which is as long, so the name table keeps its offsets.
void replace_all(std::string& bytes, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a `to` that contains `from` cannot loop
    // forever.
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
    }
}

// The name table's Windows entries: UTF-16, big-endian.
std::string utf16be(std::string_view ascii) {
    // "De" becomes the bytes 00 44 00 65; this holds for ASCII only.
    std::string out;
    for (char c : ascii) {
        out.push_back('\0');
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::optional<std::string> renamed_font(std::string_view family) {
    // The new name must have 16 bytes like the source's, as "Nuvo Broken Mono" does.
    if (family.size() != kSourceFamily.size()) return std::nullopt;
    std::ifstream in(kSource, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    replace_all(bytes, kSourceFamily, family);
    // The first pass cannot match these entries, because a zero byte precedes each letter.
    replace_all(bytes, utf16be(kSourceFamily), utf16be(family));
    return bytes;
}

void write_fontconfig_file(const std::filesystem::path& config, const std::filesystem::path& fonts,
                           const std::filesystem::path& cache) {
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // caller goes on.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                             "<fontconfig>\n"
                             "  <dir>"
                          << fonts.string()
                          << "</dir>\n"
                             "  <cachedir>"
                          << cache.string()
                          << "</cachedir>\n"
                             "</fontconfig>\n";
}

FontFolder::FontFolder() {
    if (dir_.path().empty()) return;
    std::filesystem::create_directories(dir_ / "fonts");
    std::filesystem::create_directories(dir_ / "cache");
    const std::filesystem::path config = dir_ / "fonts.conf";
    write_fontconfig_file(config, dir_ / "fonts", dir_ / "cache");
    // Set before the reload below, which is when fontconfig looks the variable up.
    file_.emplace("FONTCONFIG_FILE", config.string());
    ready_ = FcInitReinitialize();
    read_at_ = std::time(nullptr);
}

FontFolder::~FontFolder() {
    // Dropped before the reload, or fontconfig would read this folder's configuration again.
    file_.reset();
    FcInitReinitialize();
}

void FontFolder::install(const std::string& name, const std::string& bytes) {
    // Writes the file without a reload; an existing file of that name is replaced.
    std::ofstream(dir_ / "fonts" / name, std::ios::binary) << bytes;
}

}  // namespace test_support

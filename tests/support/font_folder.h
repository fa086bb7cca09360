#pragma once
// Fonts that come and go while the program runs. `renamed_font` is a copy of
// DejaVu Sans Mono under another family name. `FontFolder` is a fontconfig
// configuration that names one folder of the test's alone, made this
// process's configuration (through FONTCONFIG_FILE, so that fontconfig reads
// the same one again when it finds its fonts changed) until the value goes;
// `install` then puts a font into the folder, as a user installs one.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace test_support {

// DejaVu Sans Mono's bytes with every mention of its family replaced by
// `family`, which must be as long (16 characters); nothing when DejaVu Sans
// Mono is not installed.
std::optional<std::string> renamed_font(std::string_view family);

// A fontconfig file that names the font folder `fonts` alone and keeps its
// cache in `cache`.
void write_fontconfig_file(const std::filesystem::path& config, const std::filesystem::path& fonts,
                           const std::filesystem::path& cache);

class FontFolder {
public:
    FontFolder();
    // The configuration the process had before is read again.
    ~FontFolder();
    FontFolder(const FontFolder&) = delete;
    FontFolder& operator=(const FontFolder&) = delete;

    // Whether fontconfig took the configuration.
    bool ready() const { return ready_; }
    // When fontconfig last read the folder, in whole seconds, as it compares
    // the folder's time with it.
    std::time_t read_at() const { return read_at_; }
    // Writes `bytes` into the folder as `name`.
    void install(const std::string& name, const std::string& bytes);

private:
    TempDir dir_{"nuvo-font-folder"};
    std::optional<ScopedEnv> file_;
    bool ready_ = false;
    std::time_t read_at_ = 0;
};

}  // namespace test_support

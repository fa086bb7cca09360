#pragma once
// A font family the system lists but cannot read, as after a font file was
// damaged once fontconfig had seen it: a copy of DejaVu Sans Mono renamed
// "Nuvo Broken Mono" in a folder of its own. fontconfig lists the folder (and
// writes its cache there) while the file is whole; `damage` then cuts the file
// short. A fontconfig file names the folder alone, for another process
// (FONTCONFIG_FILE); `list` makes it this process's configuration until the
// fixture goes.

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

typedef struct _FcConfig FcConfig;

namespace test_support {

class DamagedFont {
public:
    static constexpr const char* kFamily = "Nuvo Broken Mono";

    // Makes the folder and the configuration; `ready` says whether the source
    // font was there to copy.
    DamagedFont();
    ~DamagedFont();
    DamagedFont(const DamagedFont&) = delete;
    DamagedFont& operator=(const DamagedFont&) = delete;

    bool ready() const { return ready_; }
    // The fontconfig file that lists the folder alone.
    const std::filesystem::path& config() const { return config_; }
    const std::filesystem::path& file() const { return file_; }

    // Lists the folder with fontconfig and writes its cache, the file whole;
    // this process's fontconfig lists the folder alone from now on. False
    // when fontconfig did not take the configuration.
    bool list();
    // Cuts the file to its first 4 KB, in place: the name fontconfig lists
    // stays, the faces do not read.
    void damage();

private:
    TempDir dir_{"nuvo-damaged-font"};
    std::filesystem::path config_;
    std::filesystem::path file_;
    bool ready_ = false;
    FcConfig* listing_ = nullptr;  // this process's configuration while listed
    FcConfig* before_ = nullptr;   // the one it replaced
};

}  // namespace test_support

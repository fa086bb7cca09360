#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the value goes. A folder that cannot be made stops the test that
// asked for it, failed with the reason (an exception from the constructor),
// rather than leaving it an empty path that names the current folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

class TempDir {
public:
    // `prefix` starts the folder's name, so a leftover tells which test made it.
    explicit TempDir(std::string_view prefix = "nuvo-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

// The whole of the file at `path`, or "" when there is none.
std::string read_text(const std::filesystem::path& path);

}  // namespace test_support

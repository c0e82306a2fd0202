#pragma once

// A fresh folder under the system's temporary folder for one test, removed with everything in it
// when the object goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class TempFolder {
public:
    // The folder's name starts with `prefix` and ends in random characters.
    explicit TempFolder(std::string_view prefix = "kotobane-test-");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Dir() const { return FDir; }
    // The folder itself.
    const std::string& Path() const { return FPath; }
    // A name inside the folder; an empty name gives the folder with a separator at its end.
    std::string Path(std::string_view name) const { return (FDir / name).string(); }

private:
    std::filesystem::path FDir;
    std::string FPath;
};

}  // namespace testsupport

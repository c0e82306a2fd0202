/*
 * Creates a folder with a fresh random name under the system's temporary directory, and removes it
 * with all its contents on destruction. The name is the prefix followed by eight random letters or
 * digits. Up to 100 names are tried before the constructor gives up with an exception.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>

namespace testsupport {

TempFolder::TempFolder(std::string_view prefix) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // A single static generator is seeded once and shared by every TempFolder, so folders made one
    // after another get different names.
    static std::mt19937 random{std::random_device{}()};
    // sizeof counts the string's NUL, so -2 gives the index of the last real character: 35 of 36.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        for (int i = 0; i < 8; ++i) name += kLetters[pick(random)];
        std::error_code error;
        // create_directory says false for a folder that is there already: another test's, try again.
        if (std::filesystem::create_directory(base / name, error)) {
            FDir = base / name;
            FPath = FDir.string();
            return;
        }
        // An actual error, unlike a name already taken, ends the attempts at once.
        if (error) throw std::system_error(error, "cannot make a temporary folder in " + base.string());
    }
    throw std::runtime_error("no free name for a temporary folder in " + base.string());
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Errors are ignored so that the destructor never throws.
    std::filesystem::remove_all(FDir, ignored);
}

}  // namespace testsupport

#pragma once

// Shared by the settings tests: the application object that gives the program's path, and a fresh
// temporary folder per test.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "tests/support/TempFolder.h"
#include "textutil/FileIo.h"

using namespace kotobane;

namespace settings_test {

// Creates the application object before the first test and destroys it after the last.
class CoreApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { FApplication = std::make_unique<QCoreApplication>(FArgc, FArgv); }
    void TearDown() override { FApplication.reset(); }

private:
    int FArgc = 1;
    char FName[16] = "settings_test";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QCoreApplication> FApplication;
};

inline ::testing::Environment* const CoreApplication =
    ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

// A temporary folder, removed with everything in it at the end of the test.
using testsupport::TempFolder;

// The bytes of a file, or "<missing>".
inline std::string FileBytes(const std::string& path) {
    return ReadWholeFile(path).value_or("<missing>");
}

}  // namespace settings_test

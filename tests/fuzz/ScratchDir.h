#pragma once

// A scratch folder for a fuzz target's files, memory-backed where the machine has one (saves flush to
// disk on every run); the folder and the files named through it go when the process ends normally.
// A target that stops on a finding ends without running destructors, so tools/fuzz.sh hands each run
// a folder of its own in KOTOBANE_FUZZ_SCRATCH and removes it whatever way the run ends.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class ScratchDir {
public:
    ScratchDir() {
        const char* given = std::getenv("KOTOBANE_FUZZ_SCRATCH");
        std::string dir = given && *given ? given : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        dir += "/kotobane-fuzz-XXXXXX";
        if (!mkdtemp(dir.data())) std::abort();
        FDir = dir;
    }
    ~ScratchDir() {
        for (const std::string& file : FFiles) std::remove(file.c_str());
        rmdir(FDir.c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The path of a file of that name in the folder.
    std::string File(const std::string& name) {
        std::string path = FDir + "/" + name;
        FFiles.push_back(path);
        return path;
    }

private:
    std::string FDir;
    std::vector<std::string> FFiles;
};

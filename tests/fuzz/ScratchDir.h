#pragma once

// A scratch folder for a fuzz target's files, memory-backed where the machine has one (saves flush to
// disk on every run); the folder and the files named through it go when the process ends.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class ScratchDir {
public:
    ScratchDir() {
        std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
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

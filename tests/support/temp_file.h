// Files written by a unit test into a fresh temporary folder.
#pragma once
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

inline std::string testFolder() {
    static const std::string folder = [] {
        char name[] = "/tmp/txt2pcx-unit-XXXXXX";
        return std::string(mkdtemp(name));
    }();
    return folder;
}

// Writes bytes to a file of the test folder and returns its path.
inline std::string writeTestFile(const std::string& name, const std::string& bytes) {
    const std::string path = testFolder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

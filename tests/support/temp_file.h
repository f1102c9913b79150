// Files written by a unit test into a fresh temporary folder.
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

inline std::string testFolder() {
    static const std::string folder = [] {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (unsigned n = std::random_device{}();; ++n) {
            const std::filesystem::path candidate = base / ("txt2pcx-unit-" + std::to_string(n));
            if (std::filesystem::create_directory(candidate)) return candidate.string();
        }
    }();
    return folder;
}

// Writes bytes to a file of the test folder and returns its path.
inline std::string writeTestFile(const std::string& name, const std::string& bytes) {
    const std::string path = testFolder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

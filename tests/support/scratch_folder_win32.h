// A folder of its own for a test of the Windows layer, made empty and removed again.
// Under Wine it lies in the Wine prefix, reached through Z: (the host's root), so the
// names the layer sees there have a drive letter and '\' like any other.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The path as the layer takes names: UTF-8 bytes.
inline std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The value of an environment variable, empty when it is not set.
inline std::wstring environmentVariable(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::wstring{} : std::wstring(buffer, n);
}

// Wine passes WINEPREFIX on to the program; its Unix path is "Z:" and the same path with
// '\'. Elsewhere the user's temporary folder is taken.
inline std::filesystem::path scratchParent() {
    std::wstring prefix = environmentVariable(L"WINEPREFIX");
    if (prefix.empty() || prefix[0] != L'/') return std::filesystem::temp_directory_path();
    for (wchar_t& c : prefix)
        if (c == L'/') c = L'\\';
    return std::filesystem::path(L"Z:" + prefix);
}

inline std::filesystem::path makeScratchFolder(std::wstring_view purpose) {
    const std::filesystem::path folder =
        scratchParent() / (std::wstring(purpose) + L"-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline void removeScratchFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Writes a small file; false when it could not be written.
inline bool writeScratchFile(const std::filesystem::path& path, std::string_view bytes = "x") {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return static_cast<bool>(file.flush());
}

// Where a fuzz target puts its input when the reader under test takes a file name: one file
// per process, under a folder of its own that goes when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

inline const std::string& FuzzFolder()
{
    // Never destroyed, so that the exit handler can still read it.
    static const std::string* folder = [] {
        auto* path = new std::string(std::filesystem::temp_directory_path() / ("qorva-fuzz-" + std::to_string(getpid())));
        std::filesystem::create_directories(*path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FuzzFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

// Writes bytes to name inside the fuzz folder (or a folder below it) and returns its path.
inline std::string WriteFuzzFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = std::filesystem::path(FuzzFolder()) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

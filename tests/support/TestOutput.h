#pragma once

#include <filesystem>

/// The folder for what the tests leave behind to be looked at (tables, screenshots): output/
/// beside the test program, made when missing.
inline std::filesystem::path OutputFolder()
{
    std::error_code error;
    std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "output";
    std::filesystem::create_directories(folder, error);
    return folder;
}

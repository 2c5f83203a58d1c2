#pragma once

// Steps the tests of the built program share: reading what it wrote, waiting for its windows and
// taking pictures of the screen.

#include "ProgramRun.h"
#include "TestOutput.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

/// The whole file; "" when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The first visible window titled exactly title; "" when none shows within the time.
inline std::string WaitForWindow(const std::string& title, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    do
    {
        const std::string found =
            CommandOutput("xdotool search --onlyvisible --name '^" + title + "$' | head -1");
        if (!found.empty())
            return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return "";
}

/// The whole screen as the PNG name in the tests' output folder; true when it was written.
inline bool ShootScreen(const std::string& name)
{
    const std::filesystem::path shot = OutputFolder() / name;
    std::filesystem::remove(shot);
    return std::system(("import -window root '" + shot.string() + "'").c_str()) == 0;
}

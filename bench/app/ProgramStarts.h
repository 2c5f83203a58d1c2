#pragma once

// What the start-up benchmarks share: a display for the program, a fresh home for each start,
// and the end of each start through the program's exit path.

#include "ProgramRun.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

/// Without a display, runs this driver again under Xvfb (and never returns); with one, returns.
inline void RunUnderADisplay(int argc, char** argv)
{
    if (std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != 0)
        return;
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    (void)setenv("GDK_BACKEND", "x11", 1);
    execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
    std::exit(1);
}

/// A new empty folder under $TMPDIR for one start's home; "" when it cannot be made.
inline std::string NewStartHome()
{
    const char* root = std::getenv("TMPDIR");
    std::string pattern =
        std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("mkdtemp");
        return "";
    }
    return pattern;
}

/// Ends a start through the program's exit path and removes its home; false (with a message)
/// when the program did not end normally.
inline bool EndStart(pid_t pid, const std::string& home, int start)
{
    (void)kill(pid, SIGTERM);
    const int status = ProgramRun::WaitForExit(pid, std::chrono::seconds(30));
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    if (status == 0)
        return true;
    std::fprintf(stderr, "start %d did not end through its exit path\n", start + 1);
    return false;
}

#pragma once

// What the benchmarks that start programs share: the load they ran under, medians, and a
// child started with a home of its own.

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

/// The load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

/// The median of values, which are not empty.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// Starts arguments (the program's path first) with HOME set to home unless it is empty, its
/// standard output written to output and its errors thrown away; the child's pid, or -1.
inline pid_t SpawnWithHome(const std::vector<std::string>& arguments, const std::string& home,
                           const std::string& output = "/dev/null")
{
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (home.empty() || std::string(*entry).rfind("HOME=", 0) != 0)
            environment.emplace_back(*entry);
    if (!home.empty())
        environment.push_back("HOME=" + home);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool started =
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

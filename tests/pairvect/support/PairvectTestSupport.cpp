/*
 * Gives tests folders and registry settings of their own, runs outside programs and reads and
 * writes whole files. Temporary folders carry the rest: the registry variable points at one, and
 * RunCommand keeps the child's three standard streams as files in another, so no full pipe can
 * block either side. MCOM_REGISTRY_DIR is set for the whole process, and programs started here
 * inherit it through environ.
 */
#include "PairvectTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

ScopedTempDir::ScopedTempDir()
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
    // real path. An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pairvect-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

ScopedTempDir::~ScopedTempDir()
{
    // The error_code form does not report failures by throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ScopedRegistry::ScopedRegistry()
{
    if (const char* previous = std::getenv("MCOM_REGISTRY_DIR"))
    {
        // Copied before setenv, which may invalidate the pointer from getenv. The flag tells a
        // variable that was empty from one that was unset.
        m_previous = previous;
        m_hadPrevious = true;
    }
    setenv("MCOM_REGISTRY_DIR", m_dir.Path().c_str(), 1);
}

ScopedRegistry::~ScopedRegistry()
{
    // Runs before m_dir is destroyed, so the variable stops naming the folder before it is
    // removed.
    if (m_hadPrevious)
        setenv("MCOM_REGISTRY_DIR", m_previous.c_str(), 1);
    else
        unsetenv("MCOM_REGISTRY_DIR");
}

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input)
{
    ScopedTempDir files;
    const std::string inPath = files.Path() + "/in";
    const std::string outPath = files.Path() + "/out";
    const std::string errPath = files.Path() + "/err";
    // Must exist before the spawn, since the child opens it as its standard input.
    WriteFileBytes(inPath, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    CommandResult result;
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return result;
    int status = 0;
    // A signal can interrupt the wait; without the retry the child's result would be lost.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        ;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    // Read after the child has ended, so its output is complete, and before files removes the
    // folder.
    result.output = ReadText(outPath);
    result.errors = ReadText(errPath);
    return result;
}

std::string RunPython(const std::string& code)
{
    const CommandResult result = RunCommand({"/usr/bin/python3", "-c", code});
    // Does not stop the test: the output is returned even after a failure.
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return result.output;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    const std::string text = ReadText(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Also true for folders; a link counts only if its target exists.
bool FileExists(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::uint8_t> HexToBytes(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    // An odd last digit is dropped: "0A1" gives the single byte 10.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

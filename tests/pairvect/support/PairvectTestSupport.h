#pragma once
// Helpers of the Pairvect tests: a per-test registry folder, outside programs, files.

#include <cstdint>
#include <string>
#include <vector>

/// A fresh folder under $TMPDIR, removed with everything in it on destruction.
class ScopedTempDir
{
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

/// Points MCOM_REGISTRY_DIR at a fresh folder for the test's life.
class ScopedRegistry
{
public:
    ScopedRegistry();
    ~ScopedRegistry();
    const std::string& Folder() const { return m_dir.Path(); }
    std::string ClassesFile() const { return Folder() + "/classes.reg"; }
    std::string UserFile() const { return Folder() + "/user.reg"; }

private:
    ScopedTempDir m_dir;
    std::string m_previous;
    bool m_hadPrevious = false;
};

struct CommandResult
{
    int exitCode = -1; // -1: did not start or ended by a signal
    std::string output; // standard output
    std::string errors; // standard error
};

/// Runs argv[0] (a path) with argv, input on its standard input; never through a shell.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = {});
/// Runs Debian's python3 with code; fails the test when it does not succeed.
std::string RunPython(const std::string& code);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
std::vector<std::uint8_t> HexToBytes(const std::string& hex);

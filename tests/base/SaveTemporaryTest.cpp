/*
 * Checks which temporary files a save removes and which it leaves alone. A save writes a temporary
 * beside its target, named after the target and the id of the writing process, and then renames it
 * over the target; a hook called before the rename lets a test kill or hold the saver at that
 * point. The next save of the same target, or a direct call of RemoveStale, clears away what ended
 * processes left, but keeps temporaries that are locked or whose writer still lives.
 */
#include "base/SaveTemporary.h"

#include "base/NFile.h"
#include "base/NString.h"

#include "ChildProcess.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
NFilePath P(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

/// Names in folder that begin with prefix.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    // A directory iterator gives no fixed order, so the names are sorted to make them comparable.
    std::sort(names.begin(), names.end());
    return names;
}

/// Runs save in a child process and gives its wait status.
template <typename Save>
int InChild(Save save)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        save();
        // Ends the child without running the exit handlers and stream flushes it inherited from
        // the test program.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Replace hook that ends the process at once. SIGKILL cannot be caught, so no cleanup runs and the
// complete temporary stays behind.
bool KillSelf(const NFilePath&, const NFilePath&)
{
    raise(SIGKILL);
    return false;
}

int s_ready = -1; // write end: a child saver tells that its temporary is complete
int s_gate = -1;  // read end: the child saver waits here before its rename

// Replace hook that reports one byte and then blocks until the test sends one; it gives true only
// when both transfers succeed.
bool WaitForGate(const NFilePath&, const NFilePath&)
{
    char byte = 0;
    return write(s_ready, "r", 1) == 1 && read(s_gate, &byte, 1) == 1;
}
} // namespace

TEST(SaveTemporary, NextSaveRemovesWhatKilledSavesLeft)
{
    TempFolder folder;
    const std::string path = folder / "project.xml";
    TempFolder::WriteBytes(path, "old");
    const std::string big(4 << 20, 'k');
    for (int kill = 0; kill < 3; ++kill)
    {
        const int status = InChild([&] {
            // Set in the child's own copy of memory, so the test's later save runs without this
            // hook.
            NFile::SetReplaceHook(KillSelf);
            (void)NFile::WriteAll(P(path), NStr(big.c_str()), NString(), NString());
        });
        // Shows that the save reached the hook and died there instead of finishing.
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // Each killed save removed what the one before it left.
    ASSERT_EQ(NamesStartingWith(folder.Path(), ".project.xml~").size(), 1u);
    EXPECT_EQ(TempFolder::ReadBytes(path), "old");

    // Names that only look like ours, and temporaries of another target, stay.
    const pid_t ended = EndedProcess();
    // Each name departs from the real form in one way: no process id, an extra ending, a short
    // suffix, capitals, a leading zero, another target, no leading dot. The id belongs to an ended
    // process, so only the name can keep the file from being removed.
    const std::vector<std::string> foreign = {
        ".project.xml~notours",
        ".project.xml~" + std::to_string(ended) + "-abcdef.bak",
        ".project.xml~" + std::to_string(ended) + "-abc",
        ".project.xml~" + std::to_string(ended) + "-ABCDEF",
        ".project.xml~0" + std::to_string(ended) + "-abcdef",
        ".project.xml.bak~" + std::to_string(ended) + "-abcdef",
        "project.xml~" + std::to_string(ended) + "-abcdef",
    };
    for (const std::string& name : foreign)
        TempFolder::WriteBytes(folder / name, "keep");

    ASSERT_TRUE(NFile::WriteAll(P(path), NStr("new"), NString(), NString()));
    EXPECT_EQ(TempFolder::ReadBytes(path), "new");
    std::vector<std::string> left = NamesStartingWith(folder.Path(), ".project.xml");
    // The last name has no leading dot, so the listing by prefix does not hold it; it is checked
    // on its own.
    std::vector<std::string> expected(foreign.begin(), foreign.end() - 1);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(std::filesystem::exists(folder / foreign.back()));
}

TEST(SaveTemporary, KeepsTheTemporaryOfAWriterStillAtWork)
{
    TempFolder folder;
    const std::string path = folder / "run.xml";
    int gate[2];
    int ready[2];
    ASSERT_EQ(pipe(gate), 0);
    ASSERT_EQ(pipe(ready), 0);
    s_gate = gate[0];
    s_ready = ready[1];
    const pid_t writer = fork();
    if (writer == 0)
    {
        NFile::SetReplaceHook(WaitForGate);
        _exit(NFile::WriteAll(P(path), NStr("from the writer"), NString(), NString()) ? 0 : 1);
    }
    // The writer waits before its rename, its temporary complete and no longer locked.
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    // The writer is alive though it holds no lock, so this save must leave its temporary in place.
    ASSERT_TRUE(NFile::WriteAll(P(path), NStr("from here"), NString(), NString()));
    EXPECT_EQ(NamesStartingWith(folder.Path(), ".run.xml~").size(), 1u);

    // Lets the writer go on. Its rename comes last, so its text replaces what was saved here.
    ASSERT_EQ(write(gate[1], "g", 1), 1);
    int status = 0;
    waitpid(writer, &status, 0);
    for (const int end : {gate[0], gate[1], ready[0], ready[1]})
        close(end);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TempFolder::ReadBytes(path), "from the writer");
    EXPECT_TRUE(NamesStartingWith(folder.Path(), ".run.xml~").empty());
}

TEST(SaveTemporary, KeepsALockedTemporaryWhateverItsName)
{
    // A writer seen from another process-id space: its id names no process here, but it holds
    // the lock.
    TempFolder folder;
    const std::string path = folder / "a.xml";
    const std::string held = folder / (".a.xml~" + std::to_string(EndedProcess()) + "-abcdef");
    TempFolder::WriteBytes(held, "half");
    const int descriptor = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    // An flock lock belongs to this opening of the file, so it also stands against another opening
    // within the same process.
    ASSERT_EQ(flock(descriptor, LOCK_EX), 0);
    SaveTemporary::RemoveStale(P(path));
    EXPECT_TRUE(std::filesystem::exists(held));
    // Closing the descriptor releases the lock. With no lock and no living process behind the id,
    // the same call now removes the file.
    close(descriptor);
    SaveTemporary::RemoveStale(P(path));
    EXPECT_FALSE(std::filesystem::exists(held));
}

/*
 * Checks that QTmpManager deletes its temporary files when a process ends, and that a later start
 * clears away what killed processes left. Both depend on how processes end, so the work is done in
 * a child or in Driver processes, while this process looks at the folders from outside.
 * RemoveStaleFolders is then run over a private TMPDIR that holds real leftovers, the folder of a
 * running process and many lookalikes that must survive.
 */
#include "base/QTmpManager.h"

#include "base/NString.h"

#include "ChildProcess.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this; it is handed on so that the drivers see the
// TMPDIR set here.
extern char** environ;

namespace
{
/// TMPDIR set to folder for the object's life.
class ScopedTmpDir
{
public:
    explicit ScopedTmpDir(const std::string& folder)
    {
        // Copied before setenv, which may invalidate the pointer from getenv.
        if (const char* previous = std::getenv("TMPDIR"))
            m_previous = previous;
        m_hadPrevious = std::getenv("TMPDIR") != nullptr;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ScopedTmpDir(const ScopedTmpDir&) = delete;
    ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;
    ~ScopedTmpDir()
    {
        if (m_hadPrevious)
            setenv("TMPDIR", m_previous.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::string m_previous;
    bool m_hadPrevious = false;
};

/// The temporary-folder driver as a process of its own: it has made its file once Start
/// answers, and waits until Finish closes its input.
class Driver
{
public:
    Driver() = default;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    // Reached with a live process when an assertion left the test early; without the kill it would
    // go on waiting for input.
    ~Driver()
    {
        if (m_pid > 0)
            Kill();
    }

    /// The path of the file it made; empty when it could not be started.
    std::string Start()
    {
        int input[2];
        int output[2];
        // Close-on-exec keeps these ends out of drivers started later. If another driver held a
        // copy of the write end, closing ours in Finish would not end the input and the wait would
        // hang. The copies that adddup2 makes for the child lose the flag, so it keeps its own
        // input and output.
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            return "";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        // An array because argv takes pointers to non-const characters.
        char program[] = SPX_TMP_DRIVER;
        char* argv[] = {program, nullptr};
        if (posix_spawn(&m_pid, program, &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copies. While this process held the write end of the output, the
        // read loop below could never see the end of the stream if the driver died early.
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        std::string line;
        char c = 0;
        // Blocks until the driver has written its whole line. If the stream ends first, the loop
        // stops with what has arrived, which may be nothing.
        while (read(output[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(output[0]);
        return line;
    }
    void Kill()
    {
        // SIGKILL cannot be caught, so the driver gets no chance to clean up. Waiting afterwards
        // removes the zombie, so the process id no longer exists when the leftovers are examined.
        kill(m_pid, SIGKILL);
        Wait();
    }
    /// Ends it normally; its wait status.
    int Finish()
    {
        // Has to come before the wait, since the end of its input is what lets the driver exit.
        // The member is cleared so that Wait does not close the descriptor again.
        close(m_input);
        m_input = -1;
        return Wait();
    }

private:
    int Wait()
    {
        int status = 0;
        waitpid(m_pid, &status, 0);
        // Marks the process as gone, so the destructor does not signal an id that the system may
        // have given to another process.
        m_pid = -1;
        if (m_input >= 0)
            close(m_input);
        m_input = -1;
        return status;
    }

    pid_t m_pid = -1;
    int m_input = -1;
};

// Makes a folder that looks like one of the manager's own, with the given text as its owner file.
void WriteOwner(const std::string& folder, const std::string& text)
{
    std::filesystem::create_directories(folder);
    TempFolder::WriteBytes(folder + "/.owner", text);
}
} // namespace

TEST(QTmpManager, DeletesItsFilesAtExitAndLeavesOthers)
{
    // The deletion happens at process exit, so the file is made in a child and its path is passed
    // back as text; an empty text means it could not be made.
    const std::string text = RunInChild(
        []
        {
            NFilePath made;
            if (!QTmpManager::CreateTempFile(NStr("imp"), NStr("parse"), made))
                return std::string();
            const std::filesystem::path path(made.GetText());
            // Another program's file beside ours.
            std::ofstream(path.parent_path() / "kept.txt") << "x";
            return path.string();
        });
    ASSERT_FALSE(text.empty());
    const std::filesystem::path made(text);
    EXPECT_EQ(made.extension(), ".parse");
    EXPECT_EQ(made.filename().string().substr(0, 3), "imp");
    EXPECT_FALSE(std::filesystem::exists(made));
    const std::filesystem::path kept = made.parent_path() / "kept.txt";
    EXPECT_TRUE(std::filesystem::exists(kept));
    // With it stays the owner file, by which a later start removes the folder.
    EXPECT_TRUE(std::filesystem::exists(made.parent_path() / ".owner"));
    // The foreign file kept the folder alive, so the test removes it itself.
    std::filesystem::remove_all(made.parent_path());
}

TEST(QTmpManager, StartUpRemovesOnlyTheFoldersOfEndedOwners)
{
    TempFolder root;
    // Set before the drivers start, because they inherit it. It and root are also declared before
    // them, so they are destroyed after any driver still running has been killed.
    const ScopedTmpDir tmpdir(root.Path());

    Driver killed;
    Driver live;
    Driver finished;
    const std::filesystem::path killedFile = killed.Start();
    const std::filesystem::path liveFile = live.Start();
    const std::filesystem::path finishedFile = finished.Start();
    for (const auto& file : {killedFile, liveFile, finishedFile})
    {
        ASSERT_FALSE(file.empty());
        // The file's grandparent is the root, so its own folder lies directly in TMPDIR, where the
        // clean-up looks.
        EXPECT_EQ(file.parent_path().parent_path(), std::filesystem::path(root.Path()));
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    killed.Kill();
    // What the killed one left: its file and folder, and something another program put there.
    TempFolder::WriteBytes(killedFile.parent_path() / "sub/more.tmp", "x");
    ASSERT_TRUE(std::filesystem::exists(killedFile));
    // A normal exit removes the folder at once.
    const int status = finished.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(finishedFile.parent_path()));

    // The form of an owner file used here: a process id and a newline. The id belongs to a process
    // that has already ended.
    const std::string dead = std::to_string(EndedProcess()) + "\n";
    const std::string outside = root / "outside.txt";
    TempFolder::WriteBytes(outside, "kept");
    // A folder as a killed process leaves it, with a link out of it.
    WriteOwner(root / "spexia-Dead09", dead);
    std::filesystem::create_symlink(outside, root / "spexia-Dead09/link");

    struct Case
    {
        const char* name;
        const char* why;
    };
    // Folders and files that must all survive. The reason is printed with the name when one is
    // missing.
    std::vector<Case> cases = {
        {"spexia-abc", "name too short"},
        {"spexia-abcdefg", "name too long"},
        {"spexia-ab_def", "not a letter or digit"},
        {"other-abcdef", "another prefix"},
        {"spexia-noownr", "no owner file (an older folder, or one being made)"},
        {"spexia-held00", "its lock is held"},
        {"spexia-badpid", "an owner file without a process id"},
        {"spexia-olink0", "the owner file is a link"},
        {"spexia-link00", "a link to a folder"},
        {"spexia-file00", "a file"},
    };
    // These have a proper owner file naming an ended process, so the name, or in the last case the
    // lock, is the one thing that keeps them.
    for (const char* name :
         {"spexia-abc", "spexia-abcdefg", "spexia-ab_def", "other-abcdef", "spexia-held00"})
        WriteOwner(root / name, dead);
    TempFolder::WriteBytes(root / "spexia-noownr/ims123456.tmp", "x");
    WriteOwner(root / "spexia-badpid", "abc\n");
    TempFolder::WriteBytes(root / "owner.txt", dead);
    std::filesystem::create_directories(root / "spexia-olink0");
    // The link leads to a text that would be accepted in a real owner file, so being a link is
    // what counts here.
    std::filesystem::create_symlink(root / "owner.txt", root / "spexia-olink0/.owner");
    WriteOwner(root / "target", dead);
    std::filesystem::create_directory_symlink(root / "target", root / "spexia-link00");
    TempFolder::WriteBytes(root / "spexia-file00", dead);
    const int held = open((root / "spexia-held00/.owner").c_str(), O_RDONLY | O_CLOEXEC);
    // A flock lock belongs to the opened file, not to the process, so it also blocks a second open
    // of the same file in this process. The descriptor must stay open until RemoveStaleFolders has
    // returned.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Giving a folder to another user needs root, so this row is added only then.
    if (geteuid() == 0)
    {
        cases.push_back({"spexia-other0", "another user's"});
        WriteOwner(root / "spexia-other0", dead);
        ASSERT_EQ(chown((root / "spexia-other0").c_str(), 65534, 65534), 0);
    }

    QTmpManager::RemoveStaleFolders();
    close(held);

    EXPECT_FALSE(std::filesystem::exists(killedFile.parent_path()));
    EXPECT_FALSE(std::filesystem::exists(root / "spexia-Dead09"));
    // The link inside the dead folder was deleted as a link; following it would have destroyed
    // this file.
    EXPECT_EQ(TempFolder::ReadBytes(outside), "kept");
    EXPECT_TRUE(std::filesystem::exists(liveFile));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + ": " + c.why);
        // symlink_status looks at the entry itself, so a link counts as present whether or not its
        // target still exists.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(root / c.name)));
    }
    // Neither the linked folder nor its content was reached through spexia-link00.
    EXPECT_TRUE(std::filesystem::exists(root / "target/.owner"));
    EXPECT_TRUE(std::filesystem::exists(root / "spexia-noownr/ims123456.tmp"));

    // The live one's folder goes when it ends.
    (void)live.Finish();
    EXPECT_FALSE(std::filesystem::exists(liveFile.parent_path()));
}

/*
 * Plays both sides of the single-instance guard, mostly within one process. The first
 * CInstanceChecker finds no previous instance and starts listening; a second one with the same key
 * and folder finds it and hands over a command line. Texts arrive on the listener's thread and are
 * collected under a lock for the test to compare. Tests of malformed messages and of another
 * user's peer write frames straight to the Unix socket, where the answer byte \x01 means that the
 * text was taken.
 */
#include "platform/CInstanceChecker.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// Also names the files in the folder: the tests expect the key followed by .lock and .sock.
constexpr const char* kKey = "{FAE5407A-1C2C-43dc-BF49-F445EC217B66}";

/// What a first instance received, from its listening thread.
class Received
{
public:
    // The returned function keeps a pointer to this object, which must outlive the checker that
    // calls it. The fixture's member does, as the checkers are locals of the tests.
    CInstanceChecker::Receiver Receiver()
    {
        return [this](const NString& text)
        {
            const std::scoped_lock lock(m_mutex);
            // Copied by length, so a zero byte inside a text would show up in the comparison.
            m_texts.emplace_back(text.GetText(), std::size_t(text.GetLength()));
        };
    }
    std::vector<std::string> Texts()
    {
        const std::scoped_lock lock(m_mutex);
        return m_texts;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

// Puts the count in front as four bytes, lowest first: 3 becomes 03 00 00 00. It is passed apart
// from the text so that a test can announce a length that does not match.
std::string Frame(std::uint32_t count, const std::string& text)
{
    std::string bytes{char(count), char(count >> 8), char(count >> 16), char(count >> 24)};
    return bytes + text;
}

/// Sends raw bytes to the socket, ends its side, and answers what came back before the close.
std::string SendRaw(const std::string& socketPath, const std::string& bytes)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy adds no closing zero; the zeroed address and the byte held back provide it.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        close(fd);
        ADD_FAILURE() << "cannot connect to " << socketPath;
        return {};
    }
    (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    (void)shutdown(fd, SHUT_WR);
    // Only the sending side is shut by now. The listener sees the end of a short message instead
    // of waiting for more, and its answer can still be read.
    std::string answer;
    char c = 0;
    // Ends on an orderly close (0) as well as on an error such as a reset (-1).
    while (recv(fd, &c, 1, 0) == 1)
        answer += c;
    close(fd);
    return answer;
}

// The "run" folder is only named here, not created. Each test decides whether the checker has to
// make it or finds one already there.
class CInstanceCheckerTest : public ::testing::Test
{
protected:
    std::string Folder() const { return m_temp / "run"; }
    NString FolderText() const { return NString(Folder().c_str()); }

    TempFolder m_temp;
    Received m_received;
};
} // namespace

TEST_F(CInstanceCheckerTest, SecondInstanceHandsItsCommandLineToTheFirst)
{
    CInstanceChecker first(NStr(kKey), FolderText());
    ASSERT_FALSE(first.PreviousInstanceRunning());
    ASSERT_TRUE(first.TrackFirstInstanceRunning(m_received.Receiver()));

    CInstanceChecker second(NStr(kKey), FolderText());
    ASSERT_TRUE(second.PreviousInstanceRunning());
    EXPECT_TRUE(second.ActivatePreviousInstance(NStr("\"/data/run one.ims\" \"b.ims\"")));
    // A second instance without arguments still sends its empty text.
    EXPECT_TRUE(second.ActivatePreviousInstance(NStr("")));

    // Compared without waiting: a hand-over that returned true must already have reached the
    // receiver.
    EXPECT_EQ(m_received.Texts(),
              (std::vector<std::string>{"\"/data/run one.ims\" \"b.ims\"", ""}));
    struct stat status
    {
    };
    ASSERT_EQ(stat(Folder().c_str(), &status), 0);
    // The mask leaves only the permission bits; 0700 lets nobody but the owner in.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(CInstanceCheckerTest, RefusesOversizedAndMalformedMessages)
{
    CInstanceChecker first(NStr(kKey), FolderText());
    ASSERT_FALSE(first.PreviousInstanceRunning());
    ASSERT_TRUE(first.TrackFirstInstanceRunning(m_received.Receiver()));

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Each case breaks one rule. The first two announce too much, whatever follows. The third has
    // the right count, 3 + 1 + 3 = 7, so only its zero byte is wrong. The fourth promises 10 bytes
    // and sends 3, and the last ends after 2 of the 4 header bytes. The explicit lengths keep the
    // zero bytes, at which a plain literal would be cut.
    const std::vector<Case> cases = {
        {"CountAboveTheCap", Frame(CInstanceChecker::kMaxMessage + 1, "\"a\"")},
        {"HugeCount", Frame(0xFFFFFFFFu, "")},
        {"ZeroByteInside", Frame(7, std::string("\"a\"\0\"b\"", 7))},
        {"ShorterThanItsCount", Frame(10, "\"a\"")},
        {"CutHeader", std::string("\x03\x00", 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Refused: closed without the byte that says the text was taken.
        EXPECT_EQ(SendRaw(first.GetSocketPath().GetText(), c.bytes), "");
    }
    // The listener goes on, and what it refused never reached the program.
    EXPECT_EQ(SendRaw(first.GetSocketPath().GetText(), Frame(3, "\"c\"")), "\x01");
    EXPECT_EQ(m_received.Texts(), std::vector<std::string>{"\"c\""});

    CInstanceChecker second(NStr(kKey), FolderText());
    ASSERT_TRUE(second.PreviousInstanceRunning());
    // One character above the limit, so the hand-over has to report failure although a listener is
    // there.
    const std::string tooLong(CInstanceChecker::kMaxMessage + 1, 'x');
    EXPECT_FALSE(second.ActivatePreviousInstance(NStr(tooLong.c_str())));
}

TEST_F(CInstanceCheckerTest, TakesOverTheLockAndSocketOfAnInstanceThatDied)
{
    ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
    // A lock file that no process holds: its mere presence must not pass for a running instance.
    TempFolder::WriteBytes(Folder() + "/" + kKey + ".lock", "");
    {
        // A socket file whose listener is gone.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        (Folder() + "/" + kKey + ".sock").copy(address.sun_path, sizeof address.sun_path - 1);
        // bind creates the socket file and close does not remove it. A new bind to the same path
        // fails while the file exists, so the first instance has to clear it away before it can
        // listen.
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }

    CInstanceChecker first(NStr(kKey), FolderText());
    ASSERT_FALSE(first.PreviousInstanceRunning());
    ASSERT_TRUE(first.TrackFirstInstanceRunning(m_received.Receiver()));
    CInstanceChecker second(NStr(kKey), FolderText());
    ASSERT_TRUE(second.PreviousInstanceRunning());
    EXPECT_TRUE(second.ActivatePreviousInstance(NStr("\"x.ims\"")));
    EXPECT_EQ(m_received.Texts(), std::vector<std::string>{"\"x.ims\""});
}

TEST_F(CInstanceCheckerTest, NobodyListeningEndsTheHandOverWithoutDelivery)
{
    // The first instance holds the lock but has no window to hand files to yet.
    CInstanceChecker first(NStr(kKey), FolderText());
    ASSERT_FALSE(first.PreviousInstanceRunning());
    CInstanceChecker second(NStr(kKey), FolderText());
    // True although nobody listens: the answer rests on the lock, not on the socket.
    ASSERT_TRUE(second.PreviousInstanceRunning());
    EXPECT_FALSE(second.ActivatePreviousInstance(NStr("\"x.ims\"")));
}

TEST_F(CInstanceCheckerTest, OpenFolderIsMadePrivateAndAForeignOneTurnsTheGuardOff)
{
    ASSERT_EQ(mkdir(Folder().c_str(), 0777), 0);
    // mkdir's mode is cut down by the umask; chmod makes the folder really open to everyone.
    ASSERT_EQ(chmod(Folder().c_str(), 0777), 0);
    {
        // The block ends this instance before the link is tried, so no live first instance plays
        // into that result.
        CInstanceChecker first(NStr(kKey), FolderText());
        EXPECT_FALSE(first.PreviousInstanceRunning());
        struct stat status
        {
        };
        ASSERT_EQ(stat(Folder().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    // A link in place of the folder could lead to somebody else's.
    const std::string link = m_temp / "link";
    ASSERT_EQ(symlink(Folder().c_str(), link.c_str()), 0);
    CInstanceChecker linked(NStr(kKey), NString(link.c_str()));
    // With the guard off, the program is told that it is alone, and it cannot listen for others
    // either.
    EXPECT_FALSE(linked.PreviousInstanceRunning());
    EXPECT_FALSE(linked.TrackFirstInstanceRunning(m_received.Receiver()));
}

TEST_F(CInstanceCheckerTest, RefusesAPeerOfAnotherUser)
{
    // Only root can switch the child to another user id.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to speak as another user";
    CInstanceChecker first(NStr(kKey), FolderText());
    ASSERT_FALSE(first.PreviousInstanceRunning());
    ASSERT_TRUE(first.TrackFirstInstanceRunning(m_received.Receiver()));
    // Let the other user reach the socket, so that only the peer check stands in the way.
    ASSERT_EQ(chmod(m_temp.Path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(Folder().c_str(), 0711), 0);
    ASSERT_EQ(chmod(first.GetSocketPath().GetText(), 0777), 0);

    // The child gets a copy of the calling thread only, so the listener stays in the parent. It
    // leaves through _exit, which skips destructors and exit handlers that would otherwise work on
    // the parent's files and test state.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The group goes first: once the user id is no longer root, setgid would be refused.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string(first.GetSocketPath().GetText())
            .copy(address.sun_path, sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            _exit(3);
        const std::string bytes = Frame(3, "\"a\"");
        (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        (void)shutdown(fd, SHUT_WR);
        char c = 0;
        // Refused: closed (or reset) without the byte that says the text was taken.
        _exit(recv(fd, &c, 1, 0) == 1 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 0 means refused; 1 means the byte came back, 2 that the user could not be switched, and 3
    // that the socket could not be reached. A failed setup therefore cannot pass for a refusal.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(m_received.Texts().empty());
}

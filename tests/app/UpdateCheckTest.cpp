// The about box's version line and the update check against a loopback server the test starts
// (python3's http.server, serving the update texts the test writes); nothing reaches the network.

#include "MessageRecorder.h"
#include "TempFolder.h"
#include "app/AboutBox.h"
#include "app/RequestUpdate.h"
#include "platform/HttpFetch.h"
#include "platform/SystemServices.h"
#include "ui/UpdatePopup.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace
{
TEST(AboutBoxVersionLine, SplitsTheBuildDateAtRunsOfBlanks)
{
    struct Case
    {
        const char* date;
        const char* version;
        const char* line;
    };
    const Case cases[] = {
        {"May 23 2012", "3.0.2.0", "Version 3.02 (23 May 2012)"},
        {"May  3 2012", "3.0.2.0", "Version 3.02 (3 May 2012)"},
        {"Jan  1 2027", "3.1.0.7", "Version 3.10 (1 Jan 2027)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.date);
        NString line;
        MakeVersionLine(c.date, NStr(c.version), line);
        EXPECT_STREQ(line.GetText(), c.line);
    }
}

// Serves the folder on a free port of 127.0.0.1, printing the port; "/moved" redirects to the
// address given as the second argument.
const char* const kServer = R"(import http.server, sys, os
folder, moved = sys.argv[1], sys.argv[2]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)
    def log_message(self, *args):
        pass
    def do_GET(self):
        if self.path == "/moved":
            self.send_response(302)
            self.send_header("Location", moved)
            self.end_headers()
            return
        super().do_GET()
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

/// A listening socket of 127.0.0.1 that never accepts: connections wait in its backlog.
class SilentListener
{
public:
    SilentListener()
    {
        // The port in the address stays 0, so the system picks a free one at bind, and getsockname
        // then writes the chosen port back into address. The steps must run in this order; the
        // first that fails skips the others.
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_socket, 4) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listening socket";
        port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (m_socket >= 0)
            close(m_socket);
    }
    // A copy would close the same descriptor a second time.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    /// Whether a connection waits to be accepted.
    bool HasPendingConnection() const
    {
        // A listening socket polls as readable while a connection waits. The timeout of 0 makes
        // this return at once, and the connection stays queued because nothing accepts it.
        pollfd entry{m_socket, POLLIN, 0};
        return poll(&entry, 1, 0) > 0;
    }

    int port = 0;

private:
    int m_socket = -1;
};

/// Keeps the popups' texts.
class PopupRecorder : public UpdatePopupPresenter
{
public:
    // Install hands back the presenter it replaces, and the destructor reinstalls that one.
    // Recorders can therefore nest, as long as they end in the reverse order of their creation.
    PopupRecorder() : m_previous(Install(this)) {}
    ~PopupRecorder() override { (void)Install(m_previous); }
    void ShowUpdatePopup(QBaseWindow*, const NBaseString& text, bool animate,
                         int transparency) override
    {
        texts.emplace_back(text.GetText());
        EXPECT_TRUE(animate);
        EXPECT_EQ(transparency, 255);
    }
    std::vector<std::string> texts;

private:
    UpdatePopupPresenter* m_previous;
};

// The members are built before the constructor's body, which needs the folder and the port of
// other, and they outlive the destructor's body, so the server has stopped before its folder
// object goes.
class UpdateCheck : public ::testing::Test
{
protected:
    UpdateCheck()
    {
        TempFolder::WriteBytes(folder / "server.py", kServer);
        int pipe[2];
        if (::pipe(pipe) != 0)
            ADD_FAILURE() << "no pipe";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, which is how the printed port
        // reaches the test.
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe[0]);
        std::vector<std::string> args = {"/usr/bin/python3", folder / "server.py", folder.Path(),
                                         "http://127.0.0.1:" + std::to_string(other.port) + "/x"};
        // The pointers lead into the strings of args, so args must not change until the spawn has
        // returned.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_server, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            ADD_FAILURE() << "no server";
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to drop its own write end before reading; otherwise a server that died
        // without printing would leave the read below waiting for an end of file that never comes.
        close(pipe[1]);
        // The server prints its port once it listens.
        std::string line;
        char c = 0;
        while (read(pipe[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(pipe[0]);
        m_base = "http://127.0.0.1:" + line;
        SetProgramVersionInfo(NStr("3.0.2"), NStr("Maker"));
    }
    ~UpdateCheck() override
    {
        SetUpdateAddressForTests("");
        // A process number of 0 would make kill signal the test's whole process group.
        if (m_server > 0)
        {
            kill(m_server, SIGTERM);
            int status = 0;
            (void)waitpid(m_server, &status, 0);
        }
    }

    /// Serves text as update.dat and points the checks at it.
    void Serve(const std::string& text, long timeoutMs = 5000)
    {
        // The server opens the file anew for each request, so a test can replace the text without
        // a restart.
        TempFolder::WriteBytes(folder / "update.dat", text);
        SetUpdateAddressForTests(m_base + "/update.dat", timeoutMs);
    }
    [[nodiscard]] const std::string& Base() const { return m_base; }

    /// The boxes as "main text / detail".
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        for (const MessageRecorder::Message& m : boxes.Messages())
        {
            EXPECT_EQ(m.title, "Web Update");
            out.push_back(m.text + " / " + m.detail);
        }
        return out;
    }

    TempFolder folder;
    SilentListener other; // where "/moved" points
    MessageRecorder boxes;
    PopupRecorder popups;

private:
    pid_t m_server = 0;
    std::string m_base;
};

// A block for another product: ahead of the wanted block it has to be skipped, and alone it counts
// as no information.
const std::string kOther = "name Galvora\n2.0\nhttps://example.org/g\nx\n";

TEST_F(UpdateCheck, ComparesTheServersVersionWithTheProgramsWithMessagesOnAndOff)
{
    struct Case
    {
        const char* name;
        const char* program;
        std::string text;
        std::vector<std::string> popups; // with messages on and off alike
        std::vector<std::string> boxes;  // with messages on
    };
    const std::string failed = "Update check failed / Unable to find the update information.";
    // The first case matches "spexia3" to the product regardless of case, and its fourth line
    // "Note beta" adds "beta" to the popup, while the single word "w" adds nothing. Compared as
    // text, 3.0.10 would sort before 3.0.9; compared as numbers, 10 is above 9 and the popup
    // shows.
    const Case cases[] = {
        {"NewerInLowerCase", "3.0.2",
         kOther + "Product name spexia3\nVersion 3.0.3\nDownload https://example.org/s3\nNote beta\n",
         {"A new version of Spexia3 (3.0.3) is available.\nyou can download it at :\n"
          "https://example.org/s3\n\nbeta"},
         {}},
        {"SameVersionIsTheLatest", "3.0.2", "name Spexia3\nv 3.0.2\nat https://example.org/s3\n",
         {}, {"No update available / You have the latest update."}},
        {"DigitRunsCompareAsNumbers", "3.0.9", "name Spexia3\nv 3.0.10\nat https://e.org/s\nw\n",
         {"A new version of Spexia3 (3.0.10) is available.\nyou can download it at :\n"
          "https://e.org/s"},
         {}},
        {"BlockEndingAfterItsThirdLine", "3.0.2", "name Spexia3\nv 3.1\nat https://e.org/s",
         {"A new version of Spexia3 (3.1) is available.\nyou can download it at :\n"
          "https://e.org/s"},
         {}},
        {"NoBlockForTheProduct", "3.0.2", kOther, {}, {failed}},
    };
    for (const Case& c : cases)
        for (const bool messages : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (messages ? " with messages" : " silent"));
            // Fresh recorders for each pass keep the texts of earlier passes out of the
            // comparison.
            MessageRecorder recorder;
            PopupRecorder shown;
            SetProgramVersionInfo(NStr(c.program), NStr("Maker"));
            Serve(c.text);
            RequestUpdate().Check(NStr("Spexia3"), messages);
            EXPECT_EQ(shown.texts, c.popups);
            std::vector<std::string> told;
            for (const MessageRecorder::Message& m : recorder.Messages())
                told.push_back(m.text + " / " + m.detail);
            // A silent check shows no box, even when it fails or finds nothing newer.
            EXPECT_EQ(told, messages ? c.boxes : std::vector<std::string>{});
        }
}

TEST_F(UpdateCheck, EveryFailedFetchEndsAsUpdateCheckFailed)
{
    const std::string failed = "Update check failed / Unable to find the update information.";
    SilentListener silent;
    // Version 9.0 is newer than the program's 3.0.2, so a fetch that wrongly succeeded would show
    // a popup instead of the failure box.
    const std::string block = "name Spexia3\nv 9.0\nat https://e.org/s\n";
    struct Case
    {
        const char* name;
        std::string address;
        std::string body;
    };
    // The oversized body starts with a complete block, so using just its beginning would be
    // caught. The redirect's target is itself plain http on loopback, a kind of address that may
    // be fetched directly; here it is the redirect that must fail.
    const Case cases[] = {
        {"NotFound", Base() + "/missing.dat", block},
        {"BodyOverTheCap", Base() + "/update.dat", block + std::string(70000, 'x')},
        {"ServerNeverAnswers", "http://127.0.0.1:" + std::to_string(silent.port) + "/update.dat",
         block},
        {"ClosedPort", "http://127.0.0.1:1/update.dat", block},
        {"RedirectToPlainHttp", Base() + "/moved", block},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder recorder;
        TempFolder::WriteBytes(folder / "update.dat", c.body);
        // The silent listener takes the connection but never replies, so only this timeout of 300
        // ms ends that case.
        SetUpdateAddressForTests(c.address, 300);
        RequestUpdate().Check(NStr("Spexia3"), true);
        ASSERT_EQ(recorder.Messages().size(), 1u);
        EXPECT_EQ(recorder.Messages()[0].text + " / " + recorder.Messages()[0].detail, failed);
    }
    EXPECT_TRUE(popups.texts.empty());
    // The redirect was refused before anything reached its target.
    EXPECT_FALSE(other.HasPendingConnection());
}

TEST_F(UpdateCheck, WithoutAnAddressThereIsNoUpdateInformation)
{
    SetUpdateAddressForTests("");
    // The expected box depends on no address being left once the test's own is cleared, so the
    // test stops here if another one is in force.
    ASSERT_TRUE(GetUpdateAddress().empty()) << "the build names a web page";
    RequestUpdate().Check(NStr("Spexia3"), true);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "No update information / Update information is not provided for this "
                           "version."});
}

TEST(HttpFetch, OnlyHttpsOrPlainHttpToLoopbackIsTried)
{
    struct Case
    {
        const char* address;
        bool fetchable;
    };
    const Case cases[] = {
        {"https://example.org/update.dat", true},
        {"http://127.0.0.1:8000/update.dat", true},
        {"http://[::1]:8000/update.dat", true},
        {"http://localhost/update.dat", true},
        {"http://example.org/update.dat", false},
        {"http://127.0.0.1@example.org/update.dat", false},
        {"http://127.0.0.1.example.org/update.dat", false},
        {"ftp://127.0.0.1/update.dat", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsFetchableAddress(c.address), c.fetchable);
    }
}
} // namespace

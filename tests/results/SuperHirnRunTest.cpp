/*
 * Drives a superHirn run from its start through the polls to its end, with the fixture supplying a
 * private settings store, runtime folder and clock. A test writes a script as the program, starts
 * it with RunSuperHirn, waits for the real process to end and then calls Poll, which moves the
 * manual clock and fires the completion check. The outcome is read from the recorded messages, the
 * traced text and the files left on disk. Process ends are real while poll times are simulated, so
 * WaitForEnd has to come before the Poll that should notice the end.
 */
#include "results/SuperHirnRun.h"

#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "importwin/ImportConversions.h"
#include "platform/NSettingsStore.h"
#include "ui/QDelayedCallbackManager.h"

#include "ManualClock.h"
#include "MessageRecorder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// superHirn stood in for by small shell scripts that the tests write.
namespace
{
constexpr int kFirst = NTaskDialogPresenter::kFirstButton;

NFilePath PathOf(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A zombie still has its /proc entry, so false means that the process has also been reaped, not
// just that it was killed.
bool ProcessExists(pid_t pid)
{
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

/// True once the process has ended (a zombie until reaped), within five seconds.
bool WaitForEnd(pid_t pid)
{
    for (int i = 0; i < 500; ++i)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // No stat line to read means that the process is already gone, which counts as ended.
        if (!std::getline(stat, line))
            return true;
        // The command name stands in parentheses and may itself contain some, so the last one is
        // searched for. In "123 (sh) Z 1" it is at index 7 and the state letter two further on, at
        // index 9.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Joins each message with its detail as "text / detail", or gives the text alone when the detail
// is empty, so that a test can compare all messages in one go.
std::vector<std::string> Texts(const MessageRecorder& recorder)
{
    std::vector<std::string> out;
    for (const auto& message : recorder.Messages())
        out.push_back(message.text + (message.detail.empty() ? "" : " / " + message.detail));
    return out;
}

struct Traced
{
    std::string title;
    std::string text;
};
// The viewer is installed as a plain function, which has no object to write to, hence a global.
// The fixture's constructor empties it so that no test sees the trace of an earlier one.
Traced g_traced;

void RecordTrace(const NBaseString& title, const NBaseString& text)
{
    g_traced = {MessageRecorder::Std(title), MessageRecorder::Std(text)};
}

/// A settings store, a private runtime folder and the program path set to a script.
class SuperHirnRunTest : public ::testing::Test
{
protected:
    SuperHirnRunTest()
        : m_store(PathOf(m_temp / "settings.xml")), m_previous(NSettingsStore::Install(&m_store))
    {
        std::filesystem::create_directories(m_temp / "runtime");
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // The value is copied because the setenv below may invalidate the pointer from getenv. The
        // flag beside it tells an unset variable from an empty one, so that the destructor can
        // restore either state.
        m_oldRuntime = old != nullptr ? old : "";
        m_hadRuntime = old != nullptr;
        ::setenv("XDG_RUNTIME_DIR", (m_temp / "runtime").c_str(), 1);
        m_previousViewer = SuperHirn::InstallTraceViewer(RecordTrace);
        g_traced = {};
    }
    ~SuperHirnRunTest() override
    {
        // The runs go first, while the settings store and the private runtime folder they were
        // made with are still in place. The previous store is put back last, before the member
        // m_store is destroyed.
        SuperHirn::DeleteAllSuperHirnRuns();
        QDelayedCallbackManager::Get().DeleteAll();
        (void)SuperHirn::InstallTraceViewer(m_previousViewer);
        if (m_hadRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        NSettingsStore::Install(m_previous);
    }

    /// The script as the configured program.
    void Program(const std::string& body)
    {
        const std::string path = m_temp / "bin/superHirn";
        std::filesystem::create_directories(m_temp / "bin");
        TempFolder::WriteBytes(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        // A failed assertion leaves just this helper; the test that called it carries on.
        ASSERT_TRUE(SuperHirn::SetProgramPath(NStr(path.c_str())));
    }

    /// A run without input files whose parameter file names project.
    SuperHirn::Run& NewRun(const std::string& project, int number = 4)
    {
        // Each call overwrites the same params.def, so a test with several runs leaves the text of
        // the latest one.
        const std::string parameters = m_temp / "params.def";
        TempFolder::WriteBytes(parameters, "MY PROJECT NAME=" + project +
                                               "\nMZXML DIRECTORY=/data\nPEPXML DIRECTORY=\n"
                                               "ROOT PARAMETER FILE=x\n");
        SuperHirn::RunParameters p;
        p.parameterFile = NStr(parameters.c_str());
        p.sourceFolder = NStr((m_temp / "source").c_str());
        // Differs from the name in the parameter file on purpose: the expected messages quote 'P'
        // from the file, not this one.
        p.projectName = NStr("Project");
        return SuperHirn::AddSuperHirnRun(p, NFilePathArray(), number);
    }

    /// One poll of the completion check.
    void Poll()
    {
        // The division is done in floating point, so a poll interval that is not a whole number of
        // seconds would not be cut short. No real time passes here.
        m_clock.Advance(SuperHirn::kPollMilliseconds / 1000.0);
        QDelayedCallbackManager::Get().FireDue();
    }

    // The order of these members matters. The store's path is built from m_temp, and m_previous is
    // set by installing m_store, so each has to follow what it uses. Destruction runs backwards,
    // which keeps the folder until the store is gone.
    TempFolder m_temp;
    ManualClock m_clock;
    NSettingsStore m_store;
    NSettingsStore* m_previous;
    std::string m_oldRuntime;
    bool m_hadRuntime = false;
    SuperHirn::TraceViewer m_previousViewer = nullptr;
};
} // namespace

TEST_F(SuperHirnRunTest, ArgumentsArriveWholeAndTheTraceIsOffered)
{
    // Each argument on its own line; a trace, but no result.
    Program("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
            "while [ $# -gt 0 ]; do [ \"$1\" = -TR ] && printf 'step 1 failed\\n' > \"$2\"; "
            "shift; done\n");
    SuperHirn::Run& run = NewRun("P");
    // The space and the quotation marks would split or garble the argument if it were passed
    // through a command line without proper quoting.
    const std::string source = m_temp / "my \"mz\" files";
    run.parameters.sourceFolder = NStr(source.c_str());
    MessageRecorder recorder;
    // Answers the question about seeing details with its first button, which is what makes the
    // trace viewer receive the text checked below.
    recorder.Answer(kFirst);
    ASSERT_TRUE(RunSuperHirn(NStr("Run superHirn"), run, true));
    const std::string output = MessageRecorder::Std(run.parameters.outputFolder);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: the folder is open to its owner
    // and to nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(std::filesystem::path(output).parent_path(),
              std::filesystem::path(m_temp / "runtime"));
    // The 4 in the file name is the run's number, the default of NewRun.
    EXPECT_EQ(MessageRecorder::Std(run.parameters.traceFile), output + "/trace4.txt");
    ASSERT_TRUE(WaitForEnd(run.process.GetProcessId()));
    EXPECT_EQ(ReadText(m_temp / "bin/args"),
              "-FE\n" + source + "\n-OU\n" + output + "\n-PARAM\n" + (m_temp / "params.def") +
                  "\n-BT\n-CM\n-IN\n-TR\n" + output + "/trace4.txt\n");
    Poll();
    EXPECT_EQ(Texts(recorder), (std::vector<std::string>{
                                   "Do you want to see more details about failure? / superHirn "
                                   "fails to analyse 'P'."}));
    EXPECT_EQ(recorder.Messages()[0].title, "Import superHirn results");
    EXPECT_EQ(g_traced.title, "superHirn Trace");
    EXPECT_EQ(g_traced.text, "step 1 failed\n");
    // Out of the list; deleted with its folder 15 seconds later.
    EXPECT_EQ(SuperHirn::FindSuperHirnRun(4), nullptr);
    Poll();
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(SuperHirnRunTest, AMissingProgramIsToldAndNothingPolls)
{
    // Nothing was written at this path. The expected message splits it into the file name and the
    // folder.
    ASSERT_TRUE(SuperHirn::SetProgramPath(NStr((m_temp / "PlugIns/superHirn").c_str())));
    SuperHirn::Run& run = NewRun("P");
    MessageRecorder recorder;
    EXPECT_FALSE(RunSuperHirn(NStr("Run superHirn"), run, true));
    EXPECT_EQ(Texts(recorder), (std::vector<std::string>{"Unable to find 'superHirn' in folder '" +
                                                         (m_temp / "PlugIns") + "'."}));
    // An empty callback list shows that no completion check was scheduled.
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 0);
    EXPECT_FALSE(run.process.IsStarted());
}

TEST_F(SuperHirnRunTest, AnEndedProcessIsSeenAtTheNextPoll)
{
    // 3 is what the exit code 259 of other systems becomes here.
    const char* endings[] = {"exit 0\n", "exit 3\n", "exit 255\n", "kill -9 $$\n"};
    for (const char* ending : endings)
    {
        SCOPED_TRACE(ending);
        Program(ending);
        SuperHirn::Run& run = NewRun("P");
        MessageRecorder recorder;
        ASSERT_TRUE(RunSuperHirn(NStr("Run superHirn"), run, true));
        ASSERT_TRUE(WaitForEnd(run.process.GetProcessId()));
        Poll();
        // Even exit code 0 counts as a failure here, since none of these scripts writes a result.
        EXPECT_EQ(Texts(recorder), (std::vector<std::string>{"superHirn fails to analyse 'P'."}));
        // Every pass uses run number 4 again, so the old run has to go before the next is made.
        SuperHirn::DeleteAllSuperHirnRuns();
    }
}

TEST_F(SuperHirnRunTest, ARunningProcessIsPolledUntilItEnds)
{
    // The script loops until a file named go appears beside it, which lets the test decide when
    // the process ends.
    Program("while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.02; done\n");
    SuperHirn::Run& run = NewRun("P");
    MessageRecorder recorder;
    ASSERT_TRUE(RunSuperHirn(NStr("Run superHirn"), run, true));
    for (int i = 0; i < 3; ++i)
        Poll();
    EXPECT_TRUE(recorder.Messages().empty());
    // While its process is running, the run stays in the list under its number and at the same
    // address.
    EXPECT_EQ(SuperHirn::FindSuperHirnRun(4), &run);
    TempFolder::WriteBytes(m_temp / "bin/go", "");
    ASSERT_TRUE(WaitForEnd(run.process.GetProcessId()));
    Poll();
    EXPECT_EQ(Texts(recorder), (std::vector<std::string>{"superHirn fails to analyse 'P'."}));
}

TEST_F(SuperHirnRunTest, StoppingTheConversionEndsTheProcess)
{
    // The script ignores SIGTERM, so a polite request to end is not enough to stop it.
    Program("trap '' TERM\nwhile :; do sleep 0.02; done\n");
    SuperHirn::Run& run = NewRun("P", 9);
    ImportConversions::Get().Add(run);
    MessageRecorder recorder;
    ASSERT_TRUE(RunSuperHirn(NStr("Run superHirn"), run, true));
    const pid_t pid = run.process.GetProcessId();
    ASSERT_TRUE(ProcessExists(pid));
    // What "Stop" and the removal of the converted file do; the normal end does nothing.
    ImportConversions::Get().Remove(run);
    EXPECT_FALSE(ProcessExists(pid));
    EXPECT_EQ(SuperHirn::FindSuperHirnRun(9), nullptr);
    EXPECT_EQ(ImportConversions::Get().Find(9), nullptr);
    // A completion check left over from the removed run would report a failure at this poll.
    Poll();
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(SuperHirnRunTest, AProjectNameOutsideTheFolderDeletesNothingThere)
{
    // "ANALYSIS_../../../x" inside the run's folder is the runtime folder's x.
    Program("while [ $# -gt 0 ]; do [ \"$1\" = -OU ] && mkdir -p \"$2/ANALYSIS_..\" \"$2/../x\" && "
            "touch \"$2/../x/marker\"; shift; done\n");
    // The script creates the directory "ANALYSIS_.." because each part of a path must exist for
    // the ".." after it to resolve. Without it the path would lead nowhere and the marker would
    // survive for the wrong reason.
    SuperHirn::Run& run = NewRun("../../../x");
    MessageRecorder recorder;
    ASSERT_TRUE(RunSuperHirn(NStr("Run superHirn"), run, true));
    ASSERT_TRUE(WaitForEnd(run.process.GetProcessId()));
    Poll();
    // The first poll reports the failure. The second reaches the delayed deletion of the run's
    // folder, and the marker has to outlast both.
    Poll();
    EXPECT_EQ(Texts(recorder),
              (std::vector<std::string>{"superHirn fails to analyse '../../../x'."}));
    EXPECT_TRUE(std::filesystem::exists(m_temp / "runtime/x/marker"));
}

TEST_F(SuperHirnRunTest, AProgramThatCannotStartIsToldAndTheCheckStillRuns)
{
    // Program makes the script executable and the chmod takes that away again. The file is
    // therefore found, but starting it fails.
    Program("exit 0\n");
    ::chmod((m_temp / "bin/superHirn").c_str(), 0644);
    SuperHirn::Run& run = NewRun("P");
    MessageRecorder recorder;
    EXPECT_FALSE(RunSuperHirn(NStr("Run superHirn"), run, true));
    const std::string program = m_temp / "bin/superHirn";
    const std::string output = MessageRecorder::Std(run.parameters.outputFolder);
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].title, "Query Error");
    EXPECT_EQ(recorder.Messages()[0].text, "The command \"" + program + "\" \"" + program +
                                               "\" -FE \"" + (m_temp / "source") + "\" -OU \"" +
                                               output + "\" -PARAM \"" + (m_temp / "params.def") +
                                               "\" could not be execute.");
    // Although RunSuperHirn returned false, the completion check was scheduled and adds its own
    // message. That differs from a missing program, where nothing is queued.
    Poll();
    EXPECT_EQ(Texts(recorder).back(), "superHirn fails to analyse 'P'.");
}

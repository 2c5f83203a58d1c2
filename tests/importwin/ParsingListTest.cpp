/*
 * Tests the import list without a window: FakeDisplay records what the list reports, and the
 * fixture's Add queues files into a temporary folder. Small parsers replace the real reader where
 * a test needs a slow, failing or multi-image file. Parsing happens on a worker thread, but
 * results are saved, registered and handed over by callbacks on the test's own thread, which run
 * when PumpUntil or RunDelayedCallbacks is called. Several tests use that gap to look at the state
 * between the two. A parser must be set, and an overwrite answer given, before Start, since
 * questions are asked there.
 */
#include "FileSizeLimit.h"
#include "FullDisk.h"
#include "MessageRecorder.h"
#include "TempFolder.h"

#include "import/DataParser.h"
#include "import/ImportFormats.h"
#include "import/ImportQuestions.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "msrun/MSDataAccess.h"
#include "importwin/ImportConversions.h"
#include "importwin/ParsingList.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

namespace
{
NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.Set(NFilePath::Empty(), NString(text.c_str()));
    return path;
}

std::string Text(const NBaseString& text)
{
    return text.GetText();
}

class AllImages : public ImportQuestions
{
public:
    // Leaves both bounds as they came in and agrees, so the whole proposed range is imported
    // without a dialog.
    bool AskImageRange(const NFilePath&, int&, int&, bool&) override { return true; }
};

// Keeps the last row shown for each index and counts the end signals, so a test can tell both the
// final state and how often something was announced. It answers the list's questions from prepared
// data and opens no dialog.
class FakeDisplay : public ParsingList::Display
{
public:
    void ShowRow(int index, const ParsingListRow& row) override { rows[index] = row; }
    void UpdateButtons(bool start, bool stop) override
    {
        startEnabled = start;
        stopEnabled = stop;
    }
    void ShowEndMessage(const NBaseString& failed) override
    {
        // The counter tells a repeated end message from a single one; the text is that of the
        // latest call.
        ++endMessages;
        failures = Text(failed);
    }
    void ImportEnded() override { ++ends; }
    ImportQuestions& GetQuestions() override { return questions; }
    bool ConfirmOverwrite(const NFilePath& path) override
    {
        asked.push_back(Text(path.GetString()));
        // A path without a prepared answer is refused. The count is checked first so that
        // operator[] does not add an entry for a path the test never named.
        return overwrite.count(asked.back()) != 0 && overwrite[asked.back()];
    }

    void RegisterResults(const std::vector<NFilePath>& paths) override
    {
        // Paths are added across calls and never cleared, so a result registered twice would show
        // up twice.
        for (const NFilePath& path : paths)
            registered.push_back(Text(path.GetString()));
    }

    std::map<int, ParsingListRow> rows;
    std::vector<std::string> registered;
    bool startEnabled = false;
    bool stopEnabled = false;
    int endMessages = 0;
    std::string failures; // of the last end message
    int ends = 0;         // ImportEnded calls
    AllImages questions;
    std::vector<std::string> asked;
    std::map<std::string, bool> overwrite;
};

/// A reader that reports its scans slowly until it is stopped.
class SlowParser : public DataParser
{
public:
    bool Parse(const NFilePath& inputPath, const ParsedTmpFileManager::Parameters&) override
    {
        return ParseSingleImage(inputPath, [this](ParseWarning&)
        {
            // At a millisecond or more for each scan the loop needs at least five seconds, which
            // leaves time to stop it half way. It has no exit of its own: ReportElementProgress is
            // its one call into the base class, and so the place where a stop can take hold.
            for (int scan = 0; scan < 5000; ++scan)
            {
                ReportElementProgress(scan, 5000);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
};

/// A reader that fails at once with its own message.
class FailingParser : public DataParser
{
public:
    bool Parse(const NFilePath&, const ParsedTmpFileManager::Parameters&) override
    {
        // The message has to be set before false is returned; the row shows this text in place of
        // a general one.
        SetImportError(NStr("Broken scan 7"));
        return false;
    }
};

/// A reader that announces several images.
class ThreeImagesParser : public DataParser
{
public:
    // Only the count matters. The test that uses this class refuses a destination before the run,
    // so nothing is parsed.
    [[nodiscard]] int GetPlannedImageCount() const override { return 3; }
};

/// A reader of two images whose second has no scan: the first is built, then the building
/// fails.
class SecondImageEmptyParser : public DataParser
{
public:
    [[nodiscard]] int GetPlannedImageCount() const override { return 2; }
    bool Parse(const NFilePath& inputPath,
               const ParsedTmpFileManager::Parameters& parameters) override
    {
        SetFileHeader(inputPath.GetString(), 2);
        // Headers are written with false before their content and with true after it, when the
        // content is complete. Each step depends on the success of those before it, so a failed
        // write ends the work without further output.
        bool written = WriteFileHeader(false);
        // The lower bounds start at the largest double and the upper bounds at the smallest, so
        // the first value stored becomes both minimum and maximum.
        SetImageHeader(0, DBL_MAX, -DBL_MAX, 0, DBL_MAX, -DBL_MAX);
        written = written && WriteImageHeader(false);
        for (int scan = 0; scan < 3 && written; ++scan)
        {
            ++GetImageHeaderRecord().scanCount;
            SetScanHeader(scan + 1, scan * 0.5, 0);
            // The three scans hold 100.0 with 10, 100.25 with 20 and 100.5 with 30, each followed
            // by 100.5 with 5. Values within a scan never fall, and the third scan has the same
            // value twice.
            written = WriteScanHeader(false) &&
                      StorePoint(100.0 + scan * 0.25, 10.0 * (scan + 1), parameters) &&
                      StorePoint(100.5, 5.0, parameters) && WriteScanHeader(true);
        }
        written = written && WriteImageHeader(true);
        SetImageHeader(1, DBL_MAX, -DBL_MAX, 0, DBL_MAX, -DBL_MAX);
        // The second image is opened and closed with no scan between. Building it fails with "This
        // file contains no MS scans." after the first image has been completed.
        return written && WriteImageHeader(false) && WriteImageHeader(true);
    }
};

/// The registry entry of the file at path, 0 when it has none.
std::int32_t RegistryEntry(const std::string& path)
{
    std::int32_t entry = 0;
    (void)GetFileIDManager().FindByPath(PathOf(path), entry);
    return entry;
}

/// Runs the user-interface thread's callbacks until done() holds (or a generous limit).
template <typename Done>
bool PumpUntil(Done done)
{
    // 6000 rounds of 5 milliseconds allow at least 30 seconds before the wait gives up with false.
    for (int i = 0; i < 6000; ++i)
    {
        // Runs first in each round so that done() sees what the callbacks have just changed.
        // Waiting without this call would hang a test that needs the result to be saved.
        RunDelayedCallbacks();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int MzXmlType()
{
    // Append takes the position in the table of formats, while 37 is the identifier of the format,
    // so it is translated here.
    return ImportFormats::GetTypeIndex(37);
}

const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

struct ListFixture : ::testing::Test
{
    ListFixture()
    {
        std::filesystem::create_directories(folder / "out");
        // The list gives the finished information away, and the fixture keeps it so that tests can
        // read the result paths after the import. A file that fails must leave this vector as it
        // was.
        list.SetDefaultFinished([this](std::unique_ptr<ParsedFileInformation> information)
                                { finished.push_back(std::move(information)); });
    }

    int Add(const std::string& input, const std::string& name)
    {
        // Queues the file with the fixture's output folder as destination. The input need not
        // exist when it is added; some tests queue paths under /data to check names alone.
        return list.Append(MzXmlType(), PathOf(input), PathOf(folder / "out"),
                           NString(name.c_str()), ParsedTmpFileManager::Parameters(0.25));
    }

    TempFolder folder;
    FakeDisplay display;
    // Holds a reference to display, which must stay declared above it so that it is built first
    // and destroyed last.
    ParsingList list{display};
    std::vector<std::unique_ptr<ParsedFileInformation>> finished;
};
} // namespace

// A zero time reads "00s" for a finished file but "-" for a failed, waiting or running one. The
// message is set to "Broken" in each case, which shows that "Finish" and "Computing" hide it.
TEST(ParsingListRow, ShowsEachStatusWithItsTextsAndBarColour)
{
    struct Case
    {
        int status;
        int seconds;
        const char* statusText;
        const char* message;
        const char* time;
        int colour;
    };
    // The longest time breaks down as 3725 = 3600 + 2 * 60 + 5, hence "01h02mn05s"; hours and
    // minutes are left out when they are zero. Status 7 has no text of its own, so the row shows
    // dashes and the colour of a running file.
    const Case cases[] = {
        {0, 0, "Error", "Broken", "-", 7},
        {0, 5, "Error", "Broken", "05s", 7},
        {1, 0, "Finish", "-", "00s", 19},
        {1, 75, "Finish", "-", "01mn15s", 19},
        {2, 3725, "Finish with warning", "Broken", "01h02mn05s", 19},
        {3, 0, "Not parsed", "Broken", "-", 16},
        {4, 0, "Computing", "-", "-", 14},
        {4, 9, "Computing", "-", "09s", 14},
        {7, 9, "-", "-", "-", 14},
    };
    for (const Case& c : cases)
    {
        ParsedFileInformation information;
        information.m_inputPath = PathOf("/data/run.mzXML");
        information.m_destinationName = "run.ims";
        information.m_status = c.status;
        information.m_message = "Broken";
        information.m_elapsedSeconds = c.seconds;
        const ParsingListRow row = ParsingListRow::Make(information, 42);
        SCOPED_TRACE(c.status);
        EXPECT_EQ(Text(row.inputFile), "run.mzXML");
        EXPECT_EQ(Text(row.destinationFile), "run.ims");
        EXPECT_EQ(Text(row.status), c.statusText);
        EXPECT_EQ(Text(row.message), c.message);
        EXPECT_EQ(Text(row.creationTime), c.time);
        EXPECT_EQ(row.barColor, c.colour);
        EXPECT_EQ(row.percent, 42);
    }
}

// MakeUniqueName only proposes a name and reserves nothing: the answer changes once Add has queued
// a file under it.
TEST_F(ListFixture, MakesDestinationNamesUniqueAmongQueuedFiles)
{
    const NFilePath out = PathOf(folder / "out");
    const NFilePath input = PathOf("/data/run.mzXML");
    EXPECT_EQ(Text(list.MakeUniqueName(NStr("run.ims"), input, out)), "run.ims");
    Add("/data/run.mzXML", "run.ims");
    EXPECT_EQ(Text(list.MakeUniqueName(NStr("run.ims"), input, out)), "run_1.ims");
    Add("/data/run.mzXML", "run_1.ims");
    EXPECT_EQ(Text(list.MakeUniqueName(NStr("run.ims"), input, out)), "run_2.ims");
    // A proposal with a counter of its own that no queued file has stays.
    EXPECT_EQ(Text(list.MakeUniqueName(NStr("run_5.ims"), input, out)), "run_5.ims");
    // A taken name that already ends in a counter has that counter raised; it does not become
    // "run_1_1.ims". Here run_1 is queued and run_2 is free.
    EXPECT_EQ(Text(list.MakeUniqueName(NStr("run_1.ims"), input, out)), "run_2.ims");
    // Other folders (compared ignoring case) and other extensions do not clash.
    EXPECT_EQ(Text(list.MakeUniqueName(NStr("run.ims"), input, PathOf(folder / "other"))),
              "run.ims");
    EXPECT_EQ(Text(list.MakeUniqueName(NStr("run.tmp"), input, out)), "run.tmp");
    EXPECT_EQ(Text(list.MakeUniqueName(NStr("other.ims"), PathOf("/data/other.mzXML"), out)),
              "other.ims");
}

// Stops a file that is surely in progress and checks what is left: no worker, no temporary file,
// no result, and a row that can be started again.
TEST_F(ListFixture, StopEndsTheRunningFileAsNotParsedAndDeletesItsTemporaryFile)
{
    TempFolder::WriteBytes(folder / "slow.mzXML", "<mzXML/>");
    Add(folder / "slow.mzXML", "slow.ims");
    list.GetFile(0).SetParser(std::make_unique<SlowParser>());
    ASSERT_TRUE(list.Start());
    EXPECT_TRUE(display.stopEnabled);
    EXPECT_FALSE(display.startEnabled);
    // Waiting for the first progress makes sure that the parser is at work and the temporary file
    // has been made, so that the stop does not hit a file that has barely begun.
    ASSERT_TRUE(PumpUntil([&] { return list.GetRow(0).percent > 0; }));
    EXPECT_EQ(Text(list.GetRow(0).status), "Computing");
    // The path is copied now because it is needed after the stop, to look for the file on disk.
    const std::string tmp = Text(list.GetFile(0).GetTmpPath().GetString());
    ASSERT_FALSE(tmp.empty());
    EXPECT_TRUE(std::filesystem::exists(tmp));

    list.Stop();
    // The worker ended within Stop's bound: nothing is left running.
    EXPECT_FALSE(list.IsImporting());
    // The row is read without running callbacks first, so Stop itself must have brought the
    // display up to date.
    EXPECT_EQ(Text(display.rows[0].status), "Not parsed");
    EXPECT_EQ(Text(display.rows[0].message), "Interrupt by user");
    EXPECT_EQ(display.rows[0].barColor, 16);
    EXPECT_FALSE(std::filesystem::exists(tmp));
    EXPECT_FALSE(std::filesystem::exists(folder / "out/slow.ims"));
    EXPECT_TRUE(finished.empty());
    // The file was not done: Start runs it again.
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    EXPECT_TRUE(display.startEnabled);
    EXPECT_FALSE(display.stopEnabled);
    // Runs whatever callbacks are still waiting, to show that none of them brings an end message
    // or a second end signal after the stop.
    RunDelayedCallbacks();
    EXPECT_EQ(display.endMessages, 0);
    EXPECT_EQ(display.ends, 1);
}

// A good file is followed by a failing one. The failure is confined to its own row, only the good
// result reaches the finished callback, and the run as a whole ends once.
TEST_F(ListFixture, RunsFilesInTurnAndHandsOverOnlySuccesses)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    TempFolder::WriteBytes(folder / "bad.mzXML", "<mzXML/>");
    Add(kSample, "A1-0_A1.ims");
    Add(folder / "bad.mzXML", "bad.ims");
    list.GetFile(1).SetParser(std::make_unique<FailingParser>());
    list.SetEndMessage(true);

    ASSERT_TRUE(list.Start());
    // Both conditions are awaited because the end message may come after the list has stopped
    // importing.
    ASSERT_TRUE(PumpUntil([&] { return !list.IsImporting() && display.endMessages > 0; }));
    EXPECT_EQ(Text(display.rows[0].status), "Finish");
    EXPECT_EQ(Text(display.rows[0].message), "-");
    EXPECT_EQ(display.rows[0].percent, 100);
    EXPECT_EQ(Text(display.rows[1].status), "Error");
    EXPECT_EQ(Text(display.rows[1].message), "Broken scan 7");
    EXPECT_EQ(display.rows[1].barColor, 7);
    // The bar of a failed file is also filled, so the percentage alone does not tell success;
    // status and colour do.
    EXPECT_EQ(display.rows[1].percent, 100);
    // One past the last row means that nothing is left to run, which is why Start is disabled and
    // returns false further down.
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    EXPECT_FALSE(display.startEnabled);

    ASSERT_EQ(finished.size(), 1u);
    ASSERT_EQ(finished[0]->m_resultPaths.size(), 1u);
    EXPECT_EQ(Text(finished[0]->m_resultPaths[0].GetString()), folder / "out/A1-0_A1.ims");
    EXPECT_TRUE(std::filesystem::exists(folder / "out/A1-0_A1.ims"));
    EXPECT_FALSE(std::filesystem::exists(folder / "out/bad.ims"));
    EXPECT_EQ(Text(list.GetFile(0).GetTmpPath().GetString()), "");
    EXPECT_EQ(Text(list.GetFile(1).GetTmpPath().GetString()), "");

    // One end message after the last file; Start with every file run does nothing.
    RunDelayedCallbacks();
    EXPECT_EQ(display.endMessages, 1);
    EXPECT_EQ(display.ends, 1) << "once for the whole run, not per file";
    EXPECT_FALSE(list.Start());
    EXPECT_EQ(display.ends, 1);
}

// Three planned images mean three names, in-01 to in-03. The first does not exist and is not asked
// about, the second may be replaced and the third may not. One refusal drops the whole file.
TEST_F(ListFixture, AsksAboutEveryNumberedDestinationBeforeTheRun)
{
    TempFolder::WriteBytes(folder / "in.mzXML", "<mzXML/>");
    TempFolder::WriteBytes(folder / "out/in-02.ims", "second");
    TempFolder::WriteBytes(folder / "out/in-03.ims", "third");
    Add(folder / "in.mzXML", "in.ims");
    list.GetFile(0).SetParser(std::make_unique<ThreeImagesParser>());
    display.overwrite[folder / "out/in-02.ims"] = true;
    display.overwrite[folder / "out/in-03.ims"] = false;

    // The only file was refused, so there is nothing to run and Start reports false without
    // starting a worker.
    EXPECT_FALSE(list.Start());
    EXPECT_EQ(display.asked,
              (std::vector<std::string>{folder / "out/in-02.ims", folder / "out/in-03.ims"}));
    EXPECT_FALSE(list.IsImporting());
    EXPECT_EQ(Text(display.rows[0].status), "Not parsed");
    EXPECT_EQ(Text(display.rows[0].message), "This destination name already exists.");
    EXPECT_EQ(TempFolder::ReadBytes(folder / "out/in-03.ims"), "third");
    // A refused file counts as dealt with: the index moves past it, although its row reads "Not
    // parsed".
    EXPECT_EQ(list.GetCurrentIndex(), 1);
}

TEST_F(ListFixture, RemovingARowBeforeTheCurrentIndexMovesItBack)
{
    ASSERT_TRUE(std::filesystem::exists(kSample));
    Add(kSample, "a.ims");
    ASSERT_TRUE(list.Start());
    ASSERT_TRUE(PumpUntil([&] { return !list.IsImporting(); }));
    Add(kSample, "b.ims");
    // The finished file is row 0 and the new one row 1, so the index already points at the file
    // that waits. Removing row 0 shifts that file to 0, and the index has to follow or the file
    // would be skipped.
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    EXPECT_TRUE(display.startEnabled);
    list.RemoveAt(0);
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    EXPECT_EQ(Text(list.GetFile(0).GetInformation().m_destinationName), "b.ims");
}

// Separates the two halves of an import. The worker brings the row to "Finish", while the file
// appears in its place and in the registry only when this thread runs its callbacks.
TEST_F(ListFixture, RegistersTheResultsFileIdentityOnTheUserInterfaceThreadOnly)
{
    ASSERT_TRUE(std::filesystem::exists(kSample));
    Add(kSample, "a.ims");
    const std::string result = folder / "out/a.ims";
    ASSERT_TRUE(list.Start());
    // The worker has built the image once the row reads "Finish"; without the callbacks of
    // this thread nothing of it is registered.
    for (int i = 0; i < 6000 && Text(list.GetRow(0).status) != "Finish"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above can also end by running out of rounds, so the state is checked before
    // anything is concluded from it.
    ASSERT_EQ(Text(list.GetRow(0).status), "Finish");
    // The image waits beside its place until its MS-Run is saved with it.
    EXPECT_FALSE(std::filesystem::exists(result));
    EXPECT_EQ(RegistryEntry(result), 0);

    ASSERT_TRUE(PumpUntil([&] { return !list.IsImporting(); }));
    EXPECT_TRUE(std::filesystem::exists(result));
    ASSERT_EQ(finished.size(), 1u);
    ASSERT_NE(finished[0]->m_gelId, nullptr);
    const std::int32_t entry = RegistryEntry(result);
    ASSERT_NE(entry, 0);
    EXPECT_EQ(finished[0]->m_gelId->GetEntry(), entry);
    // The file stores the identity it was registered with.
    GlobalID stored;
    // The registry and the file must agree on the identity, so the stored one is read back from
    // disk and compared with the registered element.
    ASSERT_TRUE(MSDataAccess::ReadFileIdentifier(PathOf(result), stored));
    EXPECT_TRUE(stored == GetFileIDManager().GetElem(entry).identifier);
}

// The earlier file has to survive until the new one is completely saved. It is compared twice:
// after the worker has finished, and after the save on this thread has failed.
TEST_F(ListFixture, AnImportOverAnExistingRunThatCannotBeSavedKeepsIt)
{
    ASSERT_TRUE(std::filesystem::exists(kSample));
    const std::string result = folder / "out/a.ims";
    TempFolder::WriteBytes(result, "the previous run");
    // Agrees to the overwriting in advance; without this answer the file would be refused in Start
    // and the save never reached.
    display.overwrite[result] = true;
    Add(kSample, "a.ims");
    ASSERT_TRUE(list.Start());
    for (int i = 0; i < 6000 && Text(list.GetRow(0).status) != "Finish"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Text(list.GetRow(0).status), "Finish");
    EXPECT_EQ(TempFolder::ReadBytes(result), "the previous run");
    {
        // The disk is full when the MS-Run's parts are saved on this thread.
        const FileSizeLimit limit(1);
        // The limit is in force only while the callbacks run, so it hits the save and not the
        // worker's output, which is complete by now. Leaving the block lifts it before the folder
        // is examined.
        ASSERT_TRUE(PumpUntil([&] { return !list.IsImporting(); }));
    }
    // The row had already read "Finish" and now turns to "Error", so a status set by the worker is
    // not final until the result is saved.
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(Text(display.rows[0].status), "Error");
    EXPECT_EQ(Text(display.rows[0].message), "Error while saving MS image. a.ims: File too large");
    EXPECT_EQ(TempFolder::ReadBytes(result), "the previous run");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
        names.push_back(entry.path().filename().string());
    // Nothing but the old file may remain: the new image that waited beside its place has been
    // removed as well.
    EXPECT_EQ(names, std::vector<std::string>{"a.ims"});
}

// The first file goes to a folder with room and the other two to the full one. The run must carry
// on after each failure and gather both in a single end message.
TEST_F(ListFixture, TheEndMessageTellsWhichFilesAFullDiskStoppedAndWhy)
{
    ASSERT_TRUE(std::filesystem::exists(kSample));
    for (const FullDisk::Kind kind : {FullDisk::Kind::Tmpfs, FullDisk::Kind::WriteHook})
    {
        SCOPED_TRACE(FullDisk::Name(kind));
        // The kind's number in the name gives each pass a folder of its own.
        const std::string full = folder / ("full-" + std::to_string(int(kind)));
        std::filesystem::create_directories(full);
        FullDisk disk(kind, full);
        if (!disk.IsReady())
        {
            std::printf("%s: skipped, no tmpfs can be mounted (root only)\n", FullDisk::Name(kind));
            continue;
        }
        // List and display serve both passes, so the rows of the first must go before the second
        // queues its own.
        list.Clear();
        display.rows.clear();
        TempFolder::WriteBytes(full + "/b.ims", "the previous b");
        list.Append(MzXmlType(), PathOf(kSample), PathOf(folder / "out"), NStr("a.ims"),
                    ParsedTmpFileManager::Parameters(0.25));
        for (const char* name : {"b.ims", "c.ims"})
            list.Append(MzXmlType(), PathOf(kSample), PathOf(full), NStr(name),
                        ParsedTmpFileManager::Parameters(0.25));
        list.SetEndMessage(true);
        // The counter is not reset between the passes, so the wait below looks for an increase and
        // not for a fixed number.
        const int before = display.endMessages;
        MessageRecorder boxes;
        // The disk is filled only after the old b.ims has been written and the files queued, and
        // is freed as soon as the run is over, so the shortage affects the import alone.
        disk.Fill();
        ASSERT_TRUE(list.Start());
        ASSERT_TRUE(PumpUntil([&] { return !list.IsImporting() && display.endMessages > before; }));
        disk.Free();

        EXPECT_EQ(Text(display.rows[0].status), "Finish");
        for (int row : {1, 2})
            EXPECT_EQ(Text(display.rows[row].status), "Error");
        const std::string b = "Unable to create MS destination file b.ims: The disk is full";
        const std::string c = "Unable to create MS destination file c.ims: The disk is full";
        EXPECT_EQ(Text(display.rows[1].message), b);
        EXPECT_EQ(Text(display.rows[2].message), c);
        // All rows come from the same input, so the lines start alike; the destination name within
        // each reason tells them apart.
        EXPECT_EQ(display.failures, "2 of 3 files could not be imported:\nA1-0_A1.mzXML: " + b +
                                        "\nA1-0_A1.mzXML: " + c);
        // The rows and the end message tell it all: no box of its own for each file.
        EXPECT_TRUE(boxes.Messages().empty());
        EXPECT_EQ(TempFolder::ReadBytes(full + "/b.ims"), "the previous b");
        EXPECT_FALSE(std::filesystem::exists(full + "/c.ims"));
    }
}

// The first image of the file is complete when the second fails. It is kept, registered and given
// an identity, but goes through RegisterResults and not through the finished callback, so the row
// can read "Error" while a result exists.
TEST_F(ListFixture, AFileThatFailsAfterSavingImagesRegistersThemWithoutOpening)
{
    TempFolder::WriteBytes(folder / "in.mzXML", "<mzXML/>");
    Add(folder / "in.mzXML", "in.ims");
    list.GetFile(0).SetParser(std::make_unique<SecondImageEmptyParser>());
    ASSERT_TRUE(list.Start());
    ASSERT_TRUE(PumpUntil([&] { return !list.IsImporting(); }));

    EXPECT_EQ(Text(display.rows[0].status), "Error");
    EXPECT_EQ(Text(display.rows[0].message), "This file contains no MS scans.");
    EXPECT_TRUE(finished.empty());
    const std::string first = folder / "out/in-01.ims";
    EXPECT_EQ(display.registered, std::vector<std::string>{first});
    EXPECT_NE(RegistryEntry(first), 0);
    GlobalID stored;
    EXPECT_TRUE(MSDataAccess::ReadFileIdentifier(PathOf(first), stored));
    EXPECT_FALSE(std::filesystem::exists(folder / "out/in-02.ims"));
}

// Two conversions are entered and the file with serial number 1 is stopped. Only the conversion
// with that number may end, and only after a callback that was already due has run.
TEST_F(ListFixture, StopEndsTheConversionThatWaitsOnTheStoppedFile)
{
    struct Conversion : ImportConversions::Conversion
    {
        Conversion(int serial, std::vector<std::string>& events) : serial(serial), events(events)
        {
        }
        int GetSerial() const override { return serial; }
        void End() override { events.push_back("end " + std::to_string(serial)); }
        int serial;
        // A reference to the shared list, so that the callback and both conversions write into one
        // sequence and their order can be compared.
        std::vector<std::string>& events;
    };
    // The scheduled callback is a lambda without captures and can reach only a static. It is
    // emptied because it keeps its content when the test is repeated in one process.
    static std::vector<std::string> events;
    events.clear();
    Conversion waiting(1, events);
    Conversion other(2, events);
    ImportConversions::Get().Add(waiting);
    ImportConversions::Get().Add(other);
    // A callback already due runs before the conversion ends.
    QDelayedCallbackManager::Get().Schedule(
        -1, [](void*) { events.push_back("due"); }, nullptr);

    TempFolder::WriteBytes(folder / "slow.mzXML", "<mzXML/>");
    Add(folder / "slow.mzXML", "slow.ims");
    list.GetFile(0).SetParser(std::make_unique<SlowParser>());
    ASSERT_TRUE(list.Start()); // the first Start hands out serial number 1
    list.Stop();
    EXPECT_EQ(events, (std::vector<std::string>{"due", "end 1"}));
    // An ended conversion is also taken out of the registry, while the other one is still found
    // there.
    EXPECT_EQ(ImportConversions::Get().Find(1), nullptr);
    EXPECT_EQ(ImportConversions::Get().Find(2), &other);
    // Both conversions are locals, so the second must leave the registry before the test returns.
    // Removing it calls its End, as the last event shows.
    ImportConversions::Get().Remove(other);
    EXPECT_EQ(events.back(), "end 2");
}

#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"
#include "base/Thread.h"
#include "import/ImportProgress.h"
#include "import/ParsedTmpFileManager.h"
#include "ui/DelayedCallback.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class ImportQuestions;
class NLCMSPreferences;
class ParsingList;

/// What one row of the import list shows.
struct ParsingListRow
{
    NString inputFile;
    NString status;
    NString message;
    NString destinationFile;
    NString creationTime;
    int percent = 0;
    /// Colour table number of the progress bar.
    int barColor = 14;

    /// The texts and bar colour of information's status; the bar keeps percent.
    static ParsingListRow Make(const ParsedFileInformation& information, int percent);
};

/// The worker of the import list: runs one file at a time, then hands the result to the
/// user-interface thread. It touches only its file and the list's locked progress; everything
/// else is done by the list's callbacks on the user-interface thread.
class ParsingListThread : public Thread, private ImportProgress
{
public:
    ParsingListThread(ParsingList& list, ParsedTmpFileManager& file);
    ~ParsingListThread() override;

    /// Takes another file; only while no thread runs.
    void SetFile(ParsedTmpFileManager& file) { m_file = &file; }
    [[nodiscard]] ParsedTmpFileManager& GetFile() const { return *m_file; }
    /// Starts the run of the current file; false when no thread could be made.
    bool Launch();
    /// Asks the run to stop at its next progress report; does not wait.
    void RequestStop();
    [[nodiscard]] bool IsStopping() const;
    /// Waits up to seconds for the run to end; true when it ended (or never started).
    bool WaitForEnd(double seconds);
    /// The copy of a successful file's record, taken by the caller; null otherwise.
    std::unique_ptr<ParsedFileInformation> TakeResult();

    /// Progress ranges of the bar, in percent; the list's lock must be held.
    void PushRange(double from, double to);
    void PopRange();
    void ClearRanges() { m_ranges.clear(); }
    [[nodiscard]] int MapPercent(double fraction) const;

protected:
    bool Run() override;

private:
    friend class ParsingList;
    struct RowCallback : DelayedCallback
    {
        explicit RowCallback(ParsingListThread& owner) : owner(owner) {}
        void Run() override;
        ParsingListThread& owner;
    };
    struct DoneCallback : DelayedCallback
    {
        explicit DoneCallback(ParsingListThread& owner) : owner(owner) {}
        void Run() override;
        ParsingListThread& owner;
    };

    bool ReportProgress(double fraction) override;
    bool ReportBuildProgress(double fraction) override;
    void RunSteps();
    void Finish(double seconds);

    ParsingList& m_list;
    ParsedTmpFileManager* m_file; // not owned
    std::vector<std::pair<int, int>> m_ranges;
    std::atomic<bool> m_stop{false};
    std::mutex m_endLock;
    std::condition_variable m_endSignal;
    bool m_running = false;
    std::unique_ptr<ParsedFileInformation> m_result;
    RowCallback m_rowCallback{*this};
    DoneCallback m_doneCallback{*this};
};

/// The import list: queued files in table order, the current index, the serial numbers and one
/// worker at a time. User-interface thread, except ReportProgress and what the worker posts.
class ParsingList
{
public:
    /// What the list needs of its window; called on the user-interface thread.
    class Display
    {
    public:
        virtual ~Display() = default;
        virtual void ShowRow(int index, const ParsingListRow& row) = 0;
        virtual void UpdateButtons(bool startEnabled, bool stopEnabled) = 0;
        /// "Import MS-Datas process is finished." after the last file of a Start; failures
        /// tells how many of its files failed and why (DescribeFailures), empty when none did.
        virtual void ShowEndMessage(const NBaseString& failures) = 0;
        /// Before a file runs: what its reader must ask the user.
        virtual ImportQuestions& GetQuestions() = 0;
        /// Before a file runs: true when the existing file path may be overwritten.
        virtual bool ConfirmOverwrite(const NFilePath& path) = 0;
        /// The MS-Run files that a file which did not finish had built: registered among the
        /// imported files (not opened), so that no built MS-Run is left unlisted.
        virtual void RegisterResults(const std::vector<NFilePath>& paths) = 0;
        /// After the last file of a Start, or after a stop: no file runs any more.
        virtual void ImportEnded() {}
    };
    /// A copy of a file's record after its success.
    using FinishedCallback = std::function<void(std::unique_ptr<ParsedFileInformation>)>;

    /// Seconds that Stop waits for the worker before it leaves it to end on its own.
    static constexpr double kStopWait = 2.0;

    /// Where the precursors of the MS-Runs made become annotations (not owned; null: nowhere).
    /// Answers the one it replaces.
    static PrecursorAnnotations* InstallPrecursorAnnotations(PrecursorAnnotations* target);

    explicit ParsingList(Display& display);
    ParsingList(const ParsingList&) = delete;
    ParsingList& operator=(const ParsingList&) = delete;
    ~ParsingList();

    /// The default finished step (registering and opening the results).
    void SetDefaultFinished(FinishedCallback callback) { m_defaultFinished = std::move(callback); }
    /// "EndImportMessage".
    void SetEndMessage(bool on) { m_endMessage = on; }
    /// The preferences whose mass step each run takes; not owned.
    void SetPreferences(const NLCMSPreferences* preferences) { m_preferences = preferences; }

    /// proposed made unique among the queued files of folder (see the .cpp).
    [[nodiscard]] NString MakeUniqueName(const NBaseString& proposed, const NFilePath& inputPath,
                                         const NFilePath& folder) const;
    /// Queues a file of import type index typeIndex and shows its row; answers its index.
    int Append(int typeIndex, const NFilePath& inputPath, const NFilePath& folder,
               const NBaseString& destinationName,
               const ParsedTmpFileManager::Parameters& parameters);
    /// Whether a queued file has path as its destination (or one of its numbered ones).
    [[nodiscard]] bool IsQueuedDestination(const NFilePath& path) const;

    /// The serial number of the last Start's batch (0 before the first).
    [[nodiscard]] int GetSerial() const { return m_serial; }
    /// Starts the worker at the current index; false when it runs already or the index is out.
    bool Start(FinishedCallback finished = {});
    /// Stops the worker; its file ends "Not parsed" unless it finished.
    void Stop();
    /// Removes row index (stopping the worker when it runs that file).
    void RemoveAt(int index);
    /// Stops and empties; the current index goes back to 0.
    void Clear();

    [[nodiscard]] bool IsImporting() const { return m_worker != nullptr; }
    [[nodiscard]] bool IsRunningFile(int index) const;
    [[nodiscard]] int GetCount() const { return int(m_files.size()); }
    [[nodiscard]] int GetCurrentIndex() const { return m_current; }
    [[nodiscard]] ParsedTmpFileManager& GetFile(int index) { return *m_files[std::size_t(index)].file; }
    /// The row as shown now (under the lock).
    [[nodiscard]] ParsingListRow GetRow(int index) const;
    /// The files of the last Start that ended in error: "<n> of <m> files could not be
    /// imported:" and a line "<input file>: <message>" for each; empty when none did.
    [[nodiscard]] NString DescribeFailures() const;
    /// Shows row index again; the bar follows the worker's file.
    void UpdateRow(int index);

    /// Any thread: fraction of phase (0 parse, 1 images) of the worker's file; false once the
    /// stop is requested. Writes the record under the lock and posts a repaint.
    bool ReportProgress(double fraction, int phase);
    void PushProgressRange(double from, double to);
    void PopProgressRange();

private:
    friend class ParsingListThread;
    struct Entry
    {
        std::unique_ptr<ParsedTmpFileManager> file;
        int percent = 0;
    };

    [[nodiscard]] int FindRow(const ParsedTmpFileManager& file) const;
    /// On the user-interface thread before a file runs: its reader's questions and the overwrite
    /// question for every destination it will write. False when the file is not to run.
    bool PrepareFile(ParsedTmpFileManager& file);
    /// Moves on to the next file that may run from the current index; false at the end.
    bool BeginCurrent();
    void OnImportFileDone(ParsingListThread& worker);
    void StopWorker();
    void CollectRetiring(ParsingListThread* worker);
    /// Once a run ended, on the user-interface thread: the MS-Runs of the images it built (their
    /// file identities are registered here, never on the worker), then a success goes to the
    /// finished callback and the images of any other outcome to Display::RegisterResults.
    void HandOver(ParsingListThread& worker);
    void UpdateButtons();
    /// The worker's report: the record's progress and the bar, then a repaint posted.
    void ReportFor(ParsingListThread& worker, double fraction, int phase);
    void ShowFileRow(const ParsedTmpFileManager& file);

    struct EndCallback : DelayedCallback
    {
        explicit EndCallback(ParsingList& owner) : owner(owner) {}
        void Run() override { owner.m_display.ShowEndMessage(owner.DescribeFailures()); }
        ParsingList& owner;
    };

    Display& m_display;
    std::vector<Entry> m_files;
    std::unique_ptr<ParsingListThread> m_worker;
    /// Workers that did not end within kStopWait of their stop; collected when they end.
    std::vector<std::unique_ptr<ParsingListThread>> m_retiring;
    int m_current = 0;
    int m_serial = 0;
    bool m_endMessage = false;
    FinishedCallback m_finished;
    FinishedCallback m_defaultFinished;
    const NLCMSPreferences* m_preferences = nullptr;
    mutable std::mutex m_lock; // the records' progress, status and message, the bars, ranges
    EndCallback m_endCallback{*this};
};

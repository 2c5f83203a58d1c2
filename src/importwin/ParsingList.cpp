/*
 * Imports queued files on a worker thread and brings each outcome back to the user-interface
 * thread. Start picks the next file that passes its questions, the worker parses it and builds its
 * images, and the posted done callback hands the result over and relaunches the same worker on the
 * next file. A stop waits briefly, then hands over at once or sets the worker aside until it ends.
 * m_lock guards the list and the shown state of its records, m_endLock a run's end and its result;
 * where both are held, m_lock is taken first.
 */
#include "importwin/ParsingList.h"

#include "base/NException.h"
#include "base/NTime.h"
#include "import/ReduceImageManager.h"
#include "importwin/ImportConversions.h"
#include "msrun/GelID.h"
#include "ui/QDelayedCallbackManager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <iterator>
#include <string>

namespace
{
// Answers a reference, so that InstallPrecursorAnnotations can exchange the pointer in place; null
// until a target is installed.
PrecursorAnnotations*& InstalledPrecursors()
{
    static PrecursorAnnotations* target = nullptr;
    return target;
}

// Colour table numbers of the bars.
constexpr int kRed = 7;
constexpr int kGreen = 19;
constexpr int kLightGrey = 16;
// The same number as the default of ParsingListRow::barColor.
constexpr int kGrey = 14;

NString Duration(int seconds, bool dashWhenZero)
{
    if (dashWhenZero && seconds == 0)
        return NString("-");
    NString out;
    NTime::FormatDuration(seconds, out);
    return out;
}

// Compares byte by byte. The casts matter: tolower is undefined for the negative values a plain
// char can have.
bool BeginsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// With equal lengths, beginning with b means being equal to b.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && BeginsWithNoCase(a, b);
}

std::string BaseNameOf(const NFilePath& path)
{
    NFilePath folder;
    NString name;
    NString extension;
    path.Split(folder, name, extension);
    return name.GetText();
}

/// Splits "B_n" into B and n when the text behind the last '_' is a decimal number running to
/// the end; without '_' a text of digits alone is the number and B is empty.
bool SplitCounter(const std::string& text, std::string& base, long long& counter)
{
    const std::size_t underscore = text.rfind('_');
    const std::size_t digitsFrom = underscore == std::string::npos ? 0 : underscore + 1;
    const std::string digits = text.substr(digitsFrom);
    // Nine digits at most keep stoll from throwing; a longer run of digits counts as part of the
    // name. On false, base and counter stay untouched.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // "scan_12" gives "scan" and 12, "_7" gives an empty base and 7. Leading zeros are lost:
    // "scan_007" gives 7.
    counter = std::stoll(digits);
    base = underscore == std::string::npos ? std::string() : text.substr(0, underscore);
    return true;
}

// Case counts here, and an empty prefix is reported as not removed. A text shorter than the prefix
// compares unequal and comes back whole.
std::string WithoutPrefix(const std::string& text, const std::string& prefix, bool& removed)
{
    removed = !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
    return removed ? text.substr(prefix.size()) : text;
}
} // namespace

ParsingListRow ParsingListRow::Make(const ParsedFileInformation& information, int percent)
{
    // By status: its text, whether the record's message shows, whether a zero time shows "-"
    // (no time at all for unknown states) and the bar's colour.
    struct Look
    {
        const char* status;
        bool message;
        bool dashWhenZero;
        int colour;
    };
    // Indexed by the status number, so the order here must follow the status constants of
    // ParsedFileInformation.
    static constexpr Look kLooks[] = {
        {"Error", true, true, kRed},
        {"Finish", false, false, kGreen},
        {"Finish with warning", true, true, kGreen},
        {"Not parsed", true, true, kLightGrey},
        {"Computing", false, true, kGrey},
    };
    ParsingListRow row;
    information.m_inputPath.GetNameOf(row.inputFile);
    row.destinationFile = information.m_destinationName;
    row.percent = percent;
    const int status = information.m_status;
    // Checked before the table is indexed. An unknown status still shows its file names and
    // percent, with dashes for the rest.
    if (status < 0 || status >= int(std::size(kLooks)))
    {
        row.status = "-";
        row.message = "-";
        row.creationTime = "-";
        row.barColor = kGrey;
        return row;
    }
    const Look& look = kLooks[status];
    row.status = look.status;
    row.message = look.message ? information.m_message : NString("-");
    // After zero seconds a finished file shows a formatted time, while the other four states show
    // "-".
    row.creationTime = Duration(information.m_elapsedSeconds, look.dashWhenZero);
    row.barColor = look.colour;
    return row;
}

// The worker.

ParsingListThread::ParsingListThread(ParsingList& list, ParsedTmpFileManager& file)
    : m_list(list), m_file(&file)
{
}

ParsingListThread::~ParsingListThread()
{
    // Run uses the members below: the thread must end before they go.
    Stop();
}

void ParsingListThread::RequestStop()
{
    m_stop.store(true);
}

// A stop can come from RequestStop or through the Thread base; either one ends the run.
bool ParsingListThread::IsStopping() const
{
    return m_stop.load() || IsStopRequested();
}

// The wait checks m_running itself, so a run that ended before the call returns true at once and a
// spurious wake-up does not count as the end.
bool ParsingListThread::WaitForEnd(double seconds)
{
    std::unique_lock lock(m_endLock);
    return m_endSignal.wait_for(lock, std::chrono::duration<double>(seconds),
                                [this] { return !m_running; });
}

std::unique_ptr<ParsedFileInformation> ParsingListThread::TakeResult()
{
    std::lock_guard lock(m_endLock);
    // The move leaves m_result null, so a second call answers null.
    return std::move(m_result);
}

// The new range is a part of the innermost one, or of 0..100 when there is none. Within 50..100,
// pushing 0.2 to 0.6 gives 60..80. The result is clamped at 0 below and 100 above.
void ParsingListThread::PushRange(double from, double to)
{
    const auto [first, last] = m_ranges.empty() ? std::pair(0, 100) : m_ranges.back();
    const int newFirst = int(std::lround(first + (last - first) * from));
    const int newLast = int(std::lround(first + (last - first) * to));
    m_ranges.emplace_back(std::max(newFirst, 0), std::min(newLast, 100));
}

void ParsingListThread::PopRange()
{
    if (!m_ranges.empty())
        m_ranges.pop_back();
}

// A fraction of 0.5 gives 75 within the range 50..100, and 50 when no range is pushed.
int ParsingListThread::MapPercent(double fraction) const
{
    if (m_ranges.empty())
        return int(std::lround(fraction * 100));
    const auto [first, last] = m_ranges.back();
    return int(std::lround(first + fraction * (last - first)));
}

// Phase 0, the parsing. The false answer is how a stop reaches the reader, so a run ends only as
// soon as its steps report and heed it.
bool ParsingListThread::ReportProgress(double fraction)
{
    if (IsStopping())
        return false;
    m_list.ReportFor(*this, fraction, 0);
    return true;
}

bool ParsingListThread::ReportBuildProgress(double fraction)
{
    if (IsStopping())
        return false;
    // A negative fraction only asks whether to go on and leaves the bar as it is.
    if (fraction >= 0)
        m_list.ReportFor(*this, fraction, 1);
    return true;
}

// The same worker is launched again for each following file, so the result and the stop request of
// the run before are cleared first.
bool ParsingListThread::Launch()
{
    {
        std::lock_guard lock(m_endLock);
        // Set before the thread starts, so that a WaitForEnd right after Launch does not take the
        // run for ended; taken back below when no thread could be made.
        m_running = true;
        m_result.reset();
    }
    m_stop.store(false);
    if (Start())
        return true;
    std::lock_guard lock(m_endLock);
    m_running = false;
    return false;
}

bool ParsingListThread::Run()
{
    RunSteps();
    // Posted before m_running falls: whoever sees the run ended can count on the callback being
    // posted already, and can cancel it.
    DelayedCallback::Post(&m_doneCallback);
    {
        std::lock_guard lock(m_endLock);
        m_running = false;
    }
    m_endSignal.notify_all();
    return true;
}

// Parsing fills the lower half of the bar and image building the upper half, and each checked step
// runs only when the one before it succeeded. However the steps end, the status is then settled
// from the messages, the temporary files are deleted and Finish closes the record.
void ParsingListThread::RunSteps()
{
    ParsedFileInformation& information = m_file->GetInformation();
    ImportMessages& messages = information.m_messages;
    const auto start = std::chrono::steady_clock::now();
    ReportProgress(0);
    ReportBuildProgress(0);
    messages.ClearImportMessages();
    {
        std::lock_guard lock(m_list.m_lock);
        information.m_elapsedSeconds = 0;
        information.m_status = ParsedFileInformation::kComputing;
        // A run that broke off or threw leaves its ranges pushed, and they would shift the bar of
        // the next file.
        m_ranges.clear();
    }
    DelayedCallback::Post(&m_rowCallback);

    const auto pushRange = [this](double from, double to)
    {
        // PushRange and PopRange leave the locking to their caller, since the list calls them with
        // its lock already held.
        std::lock_guard lock(m_list.m_lock);
        PushRange(from, to);
    };
    const auto popRange = [this]
    {
        std::lock_guard lock(m_list.m_lock);
        PopRange();
    };
    try
    {
        if (m_file->CreateDestinationFile())
        {
            pushRange(0, 0.5);
            if (m_file->CreateTmpFiles())
            {
                (void)m_file->PrepareParser(this);
                if (m_file->RunParser())
                {
                    // Sets the bar to 50, the end of the parsing range, and at the same time tells
                    // whether a stop came in before the images are begun.
                    if (!ReportProgress(1))
                        messages.SetImportError(NStr("Interrupt by user"));
                    else
                    {
                        popRange();
                        pushRange(0.5, 1);
                        m_file->CreateImageBuilder(this);
                        // Their MS-Runs are made by HandOver, on the user-interface thread.
                        m_file->GetImageBuilder()->SetMakeMSRuns(false);
                        if (m_file->BuildImages())
                        {
                            if (ReportBuildProgress(1))
                                popRange();
                            else
                                messages.SetImportError(NStr("Interrupt by user"));
                        }
                    }
                }
            }
        }
    }
    catch (const NException& exception)
    {
        // Turned into a message here: an exception that left Run would skip the done callback and
        // leave m_running set, so that a waiter would sit out its whole time.
        NString text;
        exception.GetMessage(text);
        messages.SetImportError(text);
    }
    catch (...)
    {
        messages.SetImportError(NStr("Unknown Exception"));
    }
    // A step may break off on a stop without leaving a message. With this text the file ends as
    // "Not parsed"; without it, it would pass for finished.
    if (messages.GetImportError().IsEmpty() && IsStopping())
        messages.SetImportError(NStr("Interrupt by user"));

    {
        std::lock_guard lock(m_list.m_lock);
        information.m_message = messages.GetImportError();
        if (!messages.GetImportError().IsEmpty())
            information.m_status = ParsedFileInformation::kError;
        else if (messages.GetImportWarning().IsEmpty())
            information.m_status = ParsedFileInformation::kFinished;
        else
        {
            information.m_status = ParsedFileInformation::kFinishedWithWarning;
            // Finish takes the row's message from the import error, so the warning is copied there
            // to be shown.
            messages.SetImportError(messages.GetImportWarning());
        }
    }
    (void)m_file->DeleteTmpFiles();
    // Measured after the temporary files are deleted, so that their removal counts in the time
    // shown.
    Finish(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// Gives the record its final time, message and status. The text of an interruption, in any case of
// letters, turns the error into "Not parsed", and only the two finished states leave a result for
// TakeResult.
void ParsingListThread::Finish(double seconds)
{
    ParsedFileInformation& information = m_file->GetInformation();
    std::lock_guard lock(m_list.m_lock);
    information.m_elapsedSeconds = int(std::lround(seconds));
    information.m_message = information.m_messages.GetImportError();
    if (BeginsWithNoCase(information.m_message.GetText(), "Interrupt by user"))
        information.m_status = ParsedFileInformation::kNotParsed;
    if (information.m_status == ParsedFileInformation::kFinished ||
        information.m_status == ParsedFileInformation::kFinishedWithWarning)
    {
        // A copy of its own, so that the finished callback can keep it whatever becomes of the
        // row.
        auto copy = std::make_unique<ParsedFileInformation>();
        copy->Copy(information, true);
        std::lock_guard endLock(m_endLock);
        m_result = std::move(copy);
    }
}

void ParsingListThread::RowCallback::Run()
{
    owner.m_list.ShowFileRow(owner.GetFile());
}

// Arrives on the user-interface thread, where the worker may be joined, relaunched or destroyed.
void ParsingListThread::DoneCallback::Run()
{
    owner.m_list.OnImportFileDone(owner);
}

// The list.

ParsingList::ParsingList(Display& display) : m_display(display)
{
}

ParsingList::~ParsingList()
{
    Clear();
}

// Compares the proposal with the queued names of the same folder and extension, split into a base
// and a counter, and changes it only when both agree. For the input "run", a proposed "run.x" with
// "run.x" and "run_1.x" queued becomes "run_2.x".
NString ParsingList::MakeUniqueName(const NBaseString& proposed, const NFilePath& inputPath,
                                    const NFilePath& folder) const
{
    const std::string proposedText = proposed.GetText();
    const std::size_t dot = proposedText.rfind('.');
    const std::string extension =
        dot == std::string::npos ? std::string() : proposedText.substr(dot + 1);
    std::string base = dot == std::string::npos ? proposedText : proposedText.substr(0, dot);

    std::vector<const ParsedFileInformation*> queued;
    for (const Entry& entry : m_files)
    {
        const ParsedFileInformation& information = entry.file->GetInformation();
        const std::string name = information.m_destinationName.GetText();
        const std::size_t nameDot = name.rfind('.');
        const std::string nameExtension =
            nameDot == std::string::npos ? std::string() : name.substr(nameDot + 1);
        // Folders are compared without regard to case, extensions exactly.
        if (EqualNoCase(information.m_destinationFolder.GetText(), folder.GetText()) &&
            nameExtension == extension)
            queued.push_back(&information);
    }
    if (queued.empty())
        return NString(proposed);

    // The input's own name is cut off first, so that an '_' or digits within it are not taken for
    // a counter.
    const std::string prefix = BaseNameOf(inputPath);
    bool prefixRemoved = false;
    base = WithoutPrefix(base, prefix, prefixRemoved);
    long long counter = 0;
    std::string counted;
    if (SplitCounter(base, counted, counter))
        base = counted;
    else
        counter = 0;

    long long next = 0;
    bool clash = false;
    for (auto it = queued.rbegin(); it != queued.rend(); ++it)
    {
        const std::string name = (*it)->m_destinationName.GetText();
        const std::size_t nameDot = name.rfind('.');
        bool removed = false;
        const std::string other = WithoutPrefix(
            nameDot == std::string::npos ? name : name.substr(0, nameDot), prefix, removed);
        std::string otherBase;
        long long otherCounter = 0;
        // Unlike the proposal, a queued name needs an '_' to have a counter; digits alone stay
        // part of its base.
        if (other.find('_') != std::string::npos && SplitCounter(other, otherBase, otherCounter))
        {
            if (otherBase == base)
            {
                // One above the highest counter queued for this base, and never below the
                // proposal's own. Only an equal counter is a clash: "run_5" beside "run_3" stays
                // as it is.
                next = std::max({next, otherCounter + 1, counter});
                clash = clash || otherCounter == counter;
            }
        }
        else if (other == base)
        {
            // A queued name without a counter counts as 0: it clashes only with a proposal without
            // one, and the first number to give out is 1.
            next = std::max(next, 1LL);
            clash = clash || counter == 0;
        }
    }
    if (!clash || next == 0)
        return NString(proposed);
    std::string out = (prefixRemoved ? prefix : std::string()) + base + "_" + std::to_string(next);
    if (!extension.empty())
        out += "." + extension;
    return NString(out.c_str());
}

int ParsingList::Append(int typeIndex, const NFilePath& inputPath, const NFilePath& folder,
                        const NBaseString& destinationName,
                        const ParsedTmpFileManager::Parameters& parameters)
{
    ParsedFileInformation information;
    information.m_inputPath = inputPath;
    information.m_destinationFolder = folder;
    information.m_destinationName = destinationName;
    Entry entry;
    entry.file = std::make_unique<ParsedTmpFileManager>();
    entry.file->Init(typeIndex, information, parameters);
    entry.file->SetPreferences(m_preferences);
    int index = 0;
    {
        // The entry is built before the lock is taken. The lock is needed because a running worker
        // searches m_files for its row, and push_back may move the entries.
        std::lock_guard lock(m_lock);
        m_files.push_back(std::move(entry));
        index = int(m_files.size()) - 1;
    }
    UpdateRow(index);
    UpdateButtons();
    return index;
}

bool ParsingList::IsQueuedDestination(const NFilePath& path) const
{
    for (const Entry& entry : m_files)
    {
        std::vector<NFilePath> paths;
        entry.file->GetDestinationPaths(paths);
        NFilePath destination;
        entry.file->GetDestinationPath(destination);
        paths.push_back(destination);
        for (const NFilePath& each : paths)
            if (each.IsEqual(path))
                return true;
    }
    return false;
}

// Looks at the current worker only; a file whose stopped worker is still ending does not count.
bool ParsingList::IsRunningFile(int index) const
{
    return m_worker != nullptr && index >= 0 && index < GetCount() &&
           &m_worker->GetFile() == m_files[std::size_t(index)].file.get();
}

// Files are told apart by address. Answers -1 for a file that has left the list, which UpdateRow
// and ShowFileRow pass over.
int ParsingList::FindRow(const ParsedTmpFileManager& file) const
{
    for (std::size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i].file.get() == &file)
            return int(i);
    return -1;
}

// The index must be valid. The row is filled while the lock is held, so its status, message and
// percent belong together.
ParsingListRow ParsingList::GetRow(int index) const
{
    std::lock_guard lock(m_lock);
    const Entry& entry = m_files[std::size_t(index)];
    return ParsingListRow::Make(entry.file->GetInformation(), entry.percent);
}

NString ParsingList::DescribeFailures() const
{
    std::lock_guard lock(m_lock);
    int run = 0;
    int failed = 0;
    NString lines;
    for (const Entry& entry : m_files)
    {
        const ParsedFileInformation& information = entry.file->GetInformation();
        // Only files accepted in the last Start carry its serial number, so those refused by
        // PrepareFile are not counted.
        if (information.m_serial != m_serial)
            continue;
        ++run;
        // An interrupted file is "Not parsed": it counts as run, but not as failed.
        if (information.m_status != ParsedFileInformation::kError)
            continue;
        ++failed;
        NString name;
        information.m_inputPath.GetNameOf(name);
        lines.Append(NStr("\n"), name, NStr(": "), information.m_message);
    }
    if (failed == 0)
        return NString();
    // With one failure among three files this gives "1 of 3 files could not be imported:", and
    // each line appended above brings its own line break in front.
    const std::string count = std::to_string(failed) + " of " + std::to_string(run) +
                              (run == 1 ? " file" : " files") + " could not be imported:";
    return NString(NStr(count.c_str()), lines);
}

void ParsingList::UpdateRow(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    {
        std::lock_guard lock(m_lock);
        Entry& entry = m_files[std::size_t(index)];
        ParsedFileInformation& information = entry.file->GetInformation();
        // A file that failed before it began shows a full bar.
        if (information.m_status == ParsedFileInformation::kError &&
            information.m_parseProgress == 0)
        {
            information.m_parseProgress = 100;
            information.m_buildProgress = 100;
            entry.percent = 100;
        }
    }
    // Outside the block above, because GetRow takes the same lock and a std::mutex must not be
    // locked twice by one thread.
    m_display.ShowRow(index, GetRow(index));
}

void ParsingList::ShowFileRow(const ParsedTmpFileManager& file)
{
    const int row = FindRow(file);
    if (row >= 0)
        m_display.ShowRow(row, GetRow(row));
}

// Called on the worker's thread, so the row is searched under the lock while the user may be
// adding or removing files. The record gets the progress of the phase alone, the bar the mapped
// one: half of the image phase is 50 in the record and 75 in the bar.
void ParsingList::ReportFor(ParsingListThread& worker, double fraction, int phase)
{
    {
        std::lock_guard lock(m_lock);
        const int row = FindRow(worker.GetFile());
        if (row < 0)
            return;
        worker.GetFile().GetInformation().SetProgress(int(fraction * 100), phase);
        m_files[std::size_t(row)].percent = worker.MapPercent(fraction);
    }
    DelayedCallback::Post(&worker.m_rowCallback);
}

bool ParsingList::ReportProgress(double fraction, int phase)
{
    // With no worker there is nothing to stop, so the caller is told to go on.
    if (m_worker == nullptr)
        return true;
    if (m_worker->IsStopping())
        return false;
    ReportFor(*m_worker, fraction, phase);
    return true;
}

void ParsingList::PushProgressRange(double from, double to)
{
    if (m_worker == nullptr)
        return;
    std::lock_guard lock(m_lock);
    m_worker->PushRange(from, to);
}

void ParsingList::PopProgressRange()
{
    if (m_worker == nullptr)
        return;
    std::lock_guard lock(m_lock);
    m_worker->PopRange();
}

bool ParsingList::PrepareFile(ParsedTmpFileManager& file)
{
    ParsedFileInformation& information = file.GetInformation();
    // An image builder shows that the file has run before.
    if (file.GetImageBuilder() != nullptr)
    {
        // A file stopped before: a fresh parser and builder for the new run.
        ParsedFileInformation keep;
        keep.Copy(information, false);
        // Copies of the record and the parameters, since Init sets up anew the very file they come
        // from.
        const ParsedTmpFileManager::Parameters parameters = file.GetParameters();
        std::lock_guard lock(m_lock);
        file.Init(file.GetTypeIndex(), keep, parameters);
    }
    information.m_messages.ClearImportMessages();
    NString refusal;
    if (!file.AskBeforeRun(m_display.GetQuestions()))
        refusal = information.m_messages.GetImportError();
    else
    {
        // Every numbered destination beyond the first, which was asked about when the file
        // was added.
        std::vector<NFilePath> paths;
        file.GetDestinationPaths(paths);
        // Starts at the second path and stops at the first one refused, so that the user is not
        // asked about the rest.
        for (std::size_t i = 1; i < paths.size() && refusal.IsEmpty(); ++i)
            if (paths[i].Exists() && !m_display.ConfirmOverwrite(paths[i]))
                refusal = "This destination name already exists.";
    }
    if (refusal.IsEmpty())
        return true;
    // A refusal shows in the row as "Not parsed" with its reason; BeginCurrent then passes the
    // file over.
    std::lock_guard lock(m_lock);
    information.m_status = ParsedFileInformation::kNotParsed;
    information.m_message = refusal;
    return false;
}

// Leaves m_current on the accepted file, or at the end of the list when none is left. Each refused
// file has its row shown again before the next one is tried.
bool ParsingList::BeginCurrent()
{
    while (m_current >= 0 && m_current < GetCount())
    {
        ParsedTmpFileManager& file = GetFile(m_current);
        file.SetPreferences(m_preferences);
        if (PrepareFile(file))
        {
            std::lock_guard lock(m_lock);
            file.GetInformation().m_serial = m_serial;
            return true;
        }
        UpdateRow(m_current);
        ++m_current;
    }
    return false;
}

bool ParsingList::Start(FinishedCallback finished)
{
    if (m_worker != nullptr || m_current < 0 || m_current >= GetCount())
        return false;
    // A worker still ending after a stop may hold the file to run.
    while (!m_retiring.empty())
        CollectRetiring(m_retiring.back().get());
    // Raised once for each Start, so that all files of the batch share a number; DescribeFailures
    // and StopWorker go by it.
    ++m_serial;
    // Replaced at each Start: an empty callback lets HandOver fall back on the default one.
    m_finished = std::move(finished);
    if (!BeginCurrent())
    {
        UpdateButtons();
        return false;
    }
    m_worker = std::make_unique<ParsingListThread>(*this, GetFile(m_current));
    // Without a thread the worker is dropped, so that IsImporting and the buttons do not show a
    // run.
    if (!m_worker->Launch())
        m_worker.reset();
    UpdateButtons();
    return m_worker != nullptr;
}

PrecursorAnnotations* ParsingList::InstallPrecursorAnnotations(PrecursorAnnotations* target)
{
    return std::exchange(InstalledPrecursors(), target);
}

// The worker must have ended. The MS-Runs are made for unfinished files too, as far as there is a
// builder, so that images already built can still be registered. A result is passed on only when
// the worker left one and making the MS-Runs succeeded.
void ParsingList::HandOver(ParsingListThread& worker)
{
    std::unique_ptr<ParsedFileInformation> result = worker.TakeResult();
    ParsedTmpFileManager& file = worker.GetFile();
    ParsedFileInformation& information = file.GetInformation();
    if (ReduceImageManager* builder = file.GetImageBuilder())
    {
        // The worker has ended: the record is this thread's alone. No lock is held while the
        // MS-Runs are saved, since a failing save shows a message box.
        ImportMessages messages;
        bool made = false;
        try
        {
            made = builder->MakeMSRuns(information, messages);
            if (made && InstalledPrecursors() != nullptr)
                file.HandOverPrecursors(*InstalledPrecursors());
        }
        catch (const NException& exception)
        {
            NString text;
            exception.GetMessage(text);
            messages.SetImportError(text);
        }
        // Dropping the result sends the file down the path of the unfinished ones below. A file
        // that had already failed has no result and keeps its first message.
        if (!made && result != nullptr)
        {
            // The file did not finish after all.
            std::lock_guard lock(m_lock);
            information.m_status = ParsedFileInformation::kError;
            information.m_message = messages.GetImportError();
            result.reset();
        }
        if (result != nullptr)
        {
            // Copied again, because the worker's copy dates from before MakeMSRuns was given the
            // record.
            result->Copy(information, true);
        }
    }
    if (result == nullptr)
    {
        if (!information.m_resultPaths.empty())
            m_display.RegisterResults(information.m_resultPaths);
        return;
    }
    const FinishedCallback& finished = m_finished ? m_finished : m_defaultFinished;
    if (finished)
        finished(std::move(result));
}

void ParsingList::OnImportFileDone(ParsingListThread& worker)
{
    // A worker that was set aside by a stop: it is collected, and the current index and the
    // present run are left alone.
    if (&worker != m_worker.get())
    {
        CollectRetiring(&worker);
        return;
    }
    (void)worker.Stop(); // the run has ended: only joins
    // The row is shown below.
    worker.m_rowCallback.Cancel();
    // Before the worker is given another file, since HandOver reads the file and the result from
    // it.
    HandOver(worker);
    UpdateRow(FindRow(worker.GetFile()));
    ++m_current;
    if (BeginCurrent())
    {
        // Allowed because the thread was joined above; the worker is used again rather than made
        // anew.
        worker.SetFile(GetFile(m_current));
        if (worker.Launch())
        {
            UpdateButtons();
            return;
        }
    }
    // Reached when no file is left to run or the thread could not be started again. The worker
    // goes first, so that the buttons and ImportEnded find the list idle.
    m_worker.reset();
    UpdateButtons();
    m_display.ImportEnded();
    if (m_endMessage)
        DelayedCallback::Post(&m_endCallback);
}

// Ends the conversion that waits on this batch, asks the worker to stop and waits up to kStopWait.
// On return m_worker is null either way; the rows and buttons are left to the caller.
void ParsingList::StopWorker()
{
    if (m_worker == nullptr)
        return;
    int serial = -1;
    {
        std::lock_guard lock(m_lock);
        serial = m_worker->GetFile().GetInformation().m_serial;
    }
    ImportConversions& conversions = ImportConversions::Get();
    if (ImportConversions::Conversion* waiting = conversions.Find(serial))
    {
        QDelayedCallbackManager::Get().FireDue();
        conversions.Remove(*waiting);
    }
    m_worker->RequestStop();
    // Past the wait the worker moves to m_retiring, still holding its file; its done callback or a
    // later Start, RemoveAt or Clear collects it.
    if (!m_worker->WaitForEnd(kStopWait))
    {
        // A reader that does not answer: the worker ends on its own and is collected then.
        m_retiring.push_back(std::move(m_worker));
        return;
    }
    (void)m_worker->Stop();
    // The outcome is handed over right here. A callback left posted would hand it over again,
    // through a worker that is gone by then.
    m_worker->m_rowCallback.Cancel();
    m_worker->m_doneCallback.Cancel();
    HandOver(*m_worker);
    m_worker.reset();
}

void ParsingList::CollectRetiring(ParsingListThread* worker)
{
    const auto it = std::find_if(m_retiring.begin(), m_retiring.end(),
                                 [worker](const auto& each) { return each.get() == worker; });
    if (it == m_retiring.end())
        return;
    // Taken out of m_retiring before HandOver, whose callbacks then no longer find it there. Stop
    // joins, so a call made before the run has ended waits for it.
    std::unique_ptr<ParsingListThread> owned = std::move(*it);
    m_retiring.erase(it);
    (void)owned->Stop();
    HandOver(*owned);
    UpdateRow(FindRow(owned->GetFile()));
    // With another worker at its files the import has not ended yet.
    if (m_worker == nullptr)
        m_display.ImportEnded();
}

void ParsingList::Stop()
{
    if (m_worker == nullptr)
        return;
    ParsedTmpFileManager& file = m_worker->GetFile();
    StopWorker();
    const int row = FindRow(file);
    int status = ParsedFileInformation::kNotParsed;
    {
        std::lock_guard lock(m_lock);
        status = file.GetInformation().m_status;
    }
    // The file may have finished before the stop reached it. The index then moves past it, so that
    // the next Start does not import it again; otherwise it stays and the file is run anew.
    if ((status == ParsedFileInformation::kFinished ||
         status == ParsedFileInformation::kFinishedWithWarning) &&
        row >= m_current)
        m_current = row + 1;
    UpdateRow(row);
    UpdateButtons();
    m_display.ImportEnded();
}

void ParsingList::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    ParsedTmpFileManager* file = m_files[std::size_t(index)].file.get();
    if (m_worker != nullptr && &m_worker->GetFile() == file)
        StopWorker();
    // Counts down because CollectRetiring erases from the vector. A worker refers to its file, so
    // it has to go before the file does.
    for (std::size_t i = m_retiring.size(); i-- > 0;)
        if (&m_retiring[i]->GetFile() == file)
            CollectRetiring(m_retiring[i].get());
    // Keeps m_current on the same file: with index 1 removed, a current 3 becomes 2.
    if (index < m_current)
        --m_current;
    {
        std::lock_guard lock(m_lock);
        m_files.erase(m_files.begin() + index);
    }
    UpdateButtons();
}

// The workers go before m_files because they point into it, and the end message is cancelled so
// that it does not come for an emptied list.
void ParsingList::Clear()
{
    StopWorker();
    m_endCallback.Cancel();
    while (!m_retiring.empty())
        CollectRetiring(m_retiring.back().get());
    m_current = 0;
    std::lock_guard lock(m_lock);
    m_files.clear();
}

// Start is offered only while no worker runs and a file is left from the current index on; after
// the last file it stays off until another is added.
void ParsingList::UpdateButtons()
{
    m_display.UpdateButtons(m_worker == nullptr && m_current < GetCount(), m_worker != nullptr);
}

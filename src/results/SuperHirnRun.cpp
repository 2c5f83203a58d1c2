/*
 * Runs the external superHirn program on a folder of mzXML files and brings its result into a
 * match set. ConvertAndRunSuperHirn queues the files in the import window, adds a run to the
 * shared list and starts the process, while OnSuperHirnFileConverted counts the files as they
 * finish. ImportSuperHirnAnalysis, a delayed callback that schedules itself again, waits for both,
 * then imports the result or reports the failure and retires the run. A retired run moves from
 * Runs() to Leaving() and is freed by a second callback. Callbacks carry a plain run pointer, so
 * they must be dropped before their run is freed.
 */
#include "results/SuperHirnRun.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NFileType.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "import/ParsedFileInformation.h"
#include "importwin/ParsingListDialogNew.h"
#include "platform/NSettingsStore.h"
#include "platform/SystemServices.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "results/SuperHirnFiles.h"
#include "results/SuperHirnImport.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/ShowProgress.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kCurrentUserRoot = 1;
constexpr char kSettingsKey[] = "Software\\Spexia\\SuperHirn";
constexpr NFileType::Type kXmlType = 12; // "XML (*.xml)"
// Schedule takes seconds: 15000 ms become 15.0. The same delay is used before a retired run is
// deleted.
constexpr double kPollSeconds = SuperHirn::kPollMilliseconds / 1000.0;
constexpr char kImportTitle[] = "Import superHirn results";

// Copies by the stated length, so a zero byte inside the text does not end it.
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

NString Ns(const std::string& s)
{
    return NString(NStr(s.c_str(), int(s.size())));
}

// Holds plain pointers: erasing an entry does not free the run, which must then go to Leaving() or
// be deleted.
std::vector<SuperHirn::Run*>& Runs()
{
    static std::vector<SuperHirn::Run*> runs;
    return runs;
}

/// Runs out of the list, deleted when their delay ends.
std::vector<SuperHirn::Run*>& Leaving()
{
    static std::vector<SuperHirn::Run*> runs;
    return runs;
}

// The callback scheduled by RemoveSuperHirnRun. The run is taken out of Leaving() before it is
// freed, so DeleteAllSuperHirnRuns cannot meet a dangling pointer there.
void DeleteSuperHirnRun(void* data)
{
    auto* run = static_cast<SuperHirn::Run*>(data);
    std::erase(Leaving(), run);
    delete run;
}

// stat follows symbolic links, so a link to a regular file counts. A path that cannot be examined
// gives false.
bool IsRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// lstat looks at the link itself, so a symbolic link to a folder is no folder here, unlike in
// IsRegularFile.
bool IsFolder(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Examples: "/a/b" gives "/a", "/a" gives "/", and "a" without a slash gives ".".
std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".")
                                      : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

std::string BaseNameOf(const NFilePath& path)
{
    NString name;
    NString extension;
    path.GetBaseNameAndExtension(name, &extension);
    return Std(name);
}

/// The trace viewer; tests put their own in place.
SuperHirn::TraceViewer& TraceViewerSlot()
{
    static SuperHirn::TraceViewer viewer = nullptr;
    return viewer;
}

/// The finished run's result, when it is there: "NORMALIZED_" + name in the analysis folder,
/// or for one input file its run's file in "LC_MS_RUNS".
std::string FindResult(const SuperHirn::Run& run, const std::string& analysis,
                       const std::string& name)
{
    // An empty folder means that the project name gave none, so there is nowhere to look.
    if (analysis.empty())
        return {};
    const std::string extension = "." + Std(NFileType::GetInfo(kXmlType).extension);
    std::string path;
    // A single input is named after its converted file, several after the project. With the
    // analysis folder "/out/A" and the project "A", one file converted to "r1" gives
    // "/out/A/LC_MS_RUNS/r1.xml", three files give "/out/A/NORMALIZED_A.xml".
    if (run.inputFiles.GetCount() == 1 && run.convertedFiles.GetCount() == 1)
        path = analysis + "/LC_MS_RUNS/" + BaseNameOf(*run.convertedFiles[0]) + extension;
    else if (IsFolder(analysis))
        path = analysis + "/NORMALIZED_" + name + extension;
    return !path.empty() && IsRegularFile(path) ? path : std::string();
}

void ShowInNewSheet(NPopulation& matchSet)
{
    if (MatchSetSheet* sheet = OpenMatchSetSheet(&matchSet))
        ShowSuperHirnPeaks(*sheet);
}

// The match set is looked up by name now, not remembered from the start, because it may have been
// deleted while the process ran. In that case the result is not imported.
void ImportIntoExisting(SuperHirn::Run& run, const std::string& result, const std::string& name)
{
    const NStr title(kImportTitle);
    NPopulation* matchSet = FindSuperHirnMatchSet(run);
    if (matchSet == nullptr)
    {
        ShowMessage(nullptr, NMessageKind::Error, title,
                    Ns("superHirn fails to analyse '" + name + "', MS-Runs was deleted."), NStr(""),
                    -1);
        return;
    }
    NStringArray runNames;
    NStringArray sourceNames;
    // The run names come first here, but the source names come first in ImportSuperHirnPeaks. Both
    // have the same type, so a mix-up would compile.
    CollectSuperHirnNames(*matchSet, runNames, sourceNames);
    NDynamicArray<Sheet*> sheets;
    if (SheetsManager* manager = GetSheetsManager())
        manager->GetSheetsShowingProject(matchSet->GetProject(), sheets);
    // The list also stays empty without a sheets manager. The sheet is opened before the import
    // begins.
    if (sheets.GetCount() == 0)
        ShowInNewSheet(*matchSet);
    (void)ImportSuperHirnPeaks(title, NFilePath(NFilePath::Empty(), Ns(result)), *matchSet,
                               sourceNames, runNames, true);
}

// Makes the match set first, then fills it. The user is asked about viewing only after the import
// has been saved.
void ImportIntoNew(SuperHirn::Run& run, const std::string& result)
{
    const NStr title(kImportTitle);
    NPopulation* matchSet = nullptr;
    NStringArray sourceNames;
    NStringArray runNames;
    if (!ImportSuperHirnMatchSet(run, matchSet, sourceNames, runNames))
        return;
    // The root takes the imported matches, so the order is load, import, save, unload. When
    // loading fails, the new match set stays without peaks and no question follows.
    NPopulation* root = matchSet->GetRoot();
    if (!root->Load())
        return;
    (void)ImportSuperHirnPeaks(title, NFilePath(NFilePath::Empty(), Ns(result)), *matchSet,
                               sourceNames, runNames, true);
    (void)root->Save();
    root->Unload();
    if (AskQuestion(nullptr, QuestionKey::NoKey, title,
                    Ns("superHirn process is finished for '" + Std(matchSet->GetName()) +
                       "'. Do you want to view results?"),
                    NStr(""), NStr(""), true, NStr("Yes"), NStr("No"), false, false))
        ShowInNewSheet(*matchSet);
}
} // namespace

namespace SuperHirn
{
Run::Run(const RunParameters& parameters, const NFilePathArray& inputFiles, int runNumber)
    : runNumber(runNumber), parameters(parameters)
{
    // Both arrays get one entry per input, so index i means the same file in each.
    // OnSuperHirnFileConverted later overwrites the empty path at that index.
    for (const NFilePath* path : inputFiles)
    {
        (void)this->inputFiles.Add(*path);
        (void)convertedFiles.Add(NFilePath());
    }
}

Run::~Run()
{
    // The process ends first, so that it no longer writes into the output folder that is removed
    // below.
    EndProcess();
    QDelayedCallbackManager::Get().RemoveAll(this);
    // The output folder is the run's own.
    const std::string output = Std(parameters.outputFolder);
    if (!output.empty())
        (void)RemoveFolderInside(output, ParentOf(output));
}

void Run::End()
{
    RemoveSuperHirnRun(*this);
}

void Run::EndProcess()
{
    // Waiting 0 seconds just asks whether the process has ended; if not, it is terminated.
    // RemoveSuperHirnRun and the destructor both call this, so it has to stand being called twice.
    int code = 0;
    if (process.IsStarted() && !process.Wait(0, code))
        (void)process.Terminate();
}

const std::vector<Run*>& GetSuperHirnRuns()
{
    return Runs();
}

Run& AddSuperHirnRun(const RunParameters& parameters, const NFilePathArray& inputFiles,
                     int runNumber)
{
    // Each run is allocated on its own, so the returned reference and the pointers given to
    // callbacks stay valid when the vector grows.
    Runs().push_back(new Run(parameters, inputFiles, runNumber));
    return *Runs().back();
}

// Runs on existing match sets share the number -1, so for them this finds the oldest one still
// listed.
Run* FindSuperHirnRun(int runNumber)
{
    const auto it = std::ranges::find_if(Runs(), [runNumber](const Run* run)
                                         { return run->runNumber == runNumber; });
    return it != Runs().end() ? *it : nullptr;
}

// Retires the run without freeing it at once: Run::End gets here from a member of the run itself,
// and ImportSuperHirnAnalysis while it holds a reference. A run no longer listed is left alone, so
// a second call does nothing.
void RemoveSuperHirnRun(Run& run)
{
    const auto it = std::ranges::find(Runs(), &run);
    if (it == Runs().end())
        return;
    Runs().erase(it);
    ImportConversions& conversions = ImportConversions::Get();
    // Another run may be registered under the same number, -1 for instance, and must stay.
    if (conversions.Find(run.runNumber) == &run)
        conversions.Remove(run);
    run.EndProcess();
    QDelayedCallbackManager& callbacks = QDelayedCallbackManager::Get();
    // This has to come before Schedule: the deletion is also a callback of this run and would be
    // dropped with the others.
    callbacks.RemoveAll(&run);
    Leaving().push_back(&run);
    callbacks.Schedule(kPollSeconds, DeleteSuperHirnRun, &run);
}

void DeleteAllSuperHirnRuns()
{
    // The pointers are copied and both lists emptied before the first delete, so nothing reached
    // from the loop finds a freed run in them.
    std::vector<Run*> all = Runs();
    all.insert(all.end(), Leaving().begin(), Leaving().end());
    Runs().clear();
    Leaving().clear();
    ImportConversions& conversions = ImportConversions::Get();
    for (Run* run : all)
    {
        if (conversions.Find(run->runNumber) == run)
            conversions.Remove(*run);
        // The destructor also drops a pending DeleteSuperHirnRun, so a run from Leaving() is not
        // deleted a second time.
        delete run;
    }
}

// An empty setting counts as no setting and leads to the default path. Whether the program exists
// there is not checked here but in RunSuperHirn.
NString GetProgramPath()
{
    NString path;
    if (NSettingsStore::Get().GetValue(kCurrentUserRoot, NStr(kSettingsKey), NStr(kProgramSetting),
                                       path) &&
        !path.IsEmpty())
        return path;
    NFilePath folder;
    (void)::GetProgramFolder(folder);
    NFilePath program(folder, NStr("PlugIns"));
    program.Append(NStr("superHirn"));
    return program.GetString();
}

bool SetProgramPath(const NBaseString& path)
{
    return NSettingsStore::Get().SetValue(kCurrentUserRoot, NStr(kSettingsKey),
                                          NStr(kProgramSetting), path);
}

TraceViewer InstallTraceViewer(TraceViewer viewer)
{
    return std::exchange(TraceViewerSlot(), viewer);
}
} // namespace SuperHirn

bool RunSuperHirn(const NBaseString& title, SuperHirn::Run& run, bool withTrace)
{
    const NFilePath program(NFilePath::Empty(), SuperHirn::GetProgramPath());
    if (!IsRegularFile(Std(program.GetString())))
    {
        NString name;
        program.GetNameOf(name);
        NFilePath folder;
        program.GetFolder(folder);
        ShowMessage(
            nullptr, NMessageKind::Error, title,
            Ns("Unable to find '" + Std(name) + "' in folder '" + Std(folder.GetString()) + "'."),
            NStr(""), -1);
        return false;
    }
    SuperHirn::RunParameters& parameters = run.parameters;
    // A folder set beforehand is kept. When none can be made the text stays empty, no process is
    // started and the failure is told below.
    if (parameters.outputFolder.IsEmpty())
        parameters.outputFolder = Ns(SuperHirn::MakeOutputFolder());
    const std::string output = Std(parameters.outputFolder);
    // For run 5 with the output folder "/out" this is "/out/trace5.txt". It lies inside the output
    // folder and so disappears with it.
    if (withTrace && !output.empty())
        parameters.traceFile = Ns(output + "/trace" + std::to_string(run.runNumber) + ".txt");
    const std::string source = Std(parameters.sourceFolder);
    const std::string parameterFile = Std(parameters.parameterFile);
    bool started = false;
    if (!output.empty())
    {
        NStringArray arguments;
        for (const std::string& argument : SuperHirn::MakeArguments(
                 source, output, parameterFile, withTrace ? Std(parameters.traceFile) : ""))
            (void)arguments.Add(Ns(argument));
        started = run.process.Start(program.GetString(), arguments);
    }
    // Scheduled even when the start failed: the check treats a process that never started as
    // complete and takes the run out of the list.
    QDelayedCallbackManager::Get().Schedule(kPollSeconds, ImportSuperHirnAnalysis, &run);
    if (started)
        return true;
    const std::string programText = Std(program.GetString());
    ShowMessage(nullptr, NMessageKind::Error, NStr("Query Error"),
                Ns("The command \"" + programText + "\" " +
                   SuperHirn::MakeCommandLineText(programText, source, output, parameterFile) +
                   " could not be execute."),
                NStr(""), -1);
    return false;
}

// After anything but a new poll the run has left the list when this returns. Every outcome,
// whether import, failure or unreadable parameter file, passes through the removal at the end.
void ImportSuperHirnAnalysis(void* data)
{
    auto& run = *static_cast<SuperHirn::Run*>(data);
    int code = 0;
    // A run without a process is complete at once. Otherwise the process must have ended and the
    // files be converted: with 2 of 3 converted it polls again. A negative number means that the
    // MS-Runs already exist, so the count is not looked at.
    const bool complete = !run.process.IsStarted() ||
                          (run.process.Wait(0, code) &&
                           (run.convertedCount == run.inputFiles.GetCount() || run.runNumber < 0));
    if (!complete)
    {
        QDelayedCallbackManager::Get().Schedule(kPollSeconds, ImportSuperHirnAnalysis, &run);
        return;
    }
    const NStr title(kImportTitle);
    const std::string output = Std(run.parameters.outputFolder);
    // Stays empty when the parameter file cannot be parsed, which skips the folder removal at the
    // end.
    std::string analysis;
    SuperHirn::ParameterFileInfo info;
    if (!ReadSuperHirnParameterFile(NFilePath(NFilePath::Empty(), run.parameters.parameterFile),
                                    info))
        ShowMessage(
            nullptr, NMessageKind::Error, title,
            Ns("Parameters file '" + Std(run.parameters.parameterFile) + " 'can not be parsed."),
            NStr(""), -1);
    else
    {
        const std::string name = Std(info.projectName);
        // A name that is no plain folder name gives no folder: nothing outside is touched.
        analysis = SuperHirn::GetAnalysisFolder(output, name);
        const std::string result = FindResult(run, analysis, name);
        const std::string failed = "superHirn fails to analyse '" + name + "'.";
        const std::string trace = Std(run.parameters.traceFile);
        if (!result.empty())
        {
            // The sign of the number tells the two cases apart: negative goes to the existing
            // match set, a batch's serial to a new one.
            if (run.runNumber < 0)
                ImportIntoExisting(run, result, name);
            else
                ImportIntoNew(run, result);
        }
        else if (!trace.empty() && IsRegularFile(trace))
        {
            if (AskQuestion(nullptr, QuestionKey::NoKey, title,
                            NStr("Do you want to see more details about failure?"), Ns(failed),
                            NStr(""), true, NStr("Yes"), NStr("No"), false, false))
            {
                // The whole trace is read into memory, since the file goes with the output folder
                // soon after. Without an installed viewer nothing is shown.
                std::ifstream in(trace, std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                if (SuperHirn::TraceViewer viewer = TraceViewerSlot())
                    viewer(NStr("superHirn Trace"), Ns(text.str()));
            }
        }
        else
            ShowMessage(nullptr, NMessageKind::Error, title, Ns(failed), NStr(""), -1);
    }
    // The import is over by now, so the result files are no longer needed. The removal below uses
    // the local copies of both paths, not the run.
    SuperHirn::RemoveSuperHirnRun(run);
    if (!analysis.empty())
        (void)SuperHirn::RemoveFolderInside(analysis, output);
}

// A file whose serial belongs to no listed run is ignored, for example after the run was ended.
void OnSuperHirnFileConverted(const ParsedFileInformation& information)
{
    SuperHirn::Run* run = SuperHirn::FindSuperHirnRun(information.m_serial);
    if (run == nullptr)
        return;
    // The input path gives the index of the converted file. The loop stops at the first match, so
    // one call counts at most one file.
    for (int i = 0; i < run->inputFiles.GetCount(); ++i)
        if (run->inputFiles[i]->IsEqual(information.m_inputPath))
        {
            *run->convertedFiles[i] =
                information.m_resultPaths.empty()
                    ? NFilePath(information.m_destinationFolder, information.m_destinationName)
                    : information.m_resultPaths.front();
            ++run->convertedCount;
            break;
        }
    // The last file triggers the check without waiting for the next poll. If the process still
    // runs, the check just schedules itself again; polls left over are dropped when the run is
    // retired.
    if (run->convertedCount == run->inputFiles.GetCount() || run->runNumber < 0)
        QDelayedCallbackManager::Get().Schedule(0, ImportSuperHirnAnalysis, run);
}

bool ConvertAndRunSuperHirn(const NBaseString& title, SuperHirn::RunParameters& parameters)
{
    const NString& extension = NFileType::GetInfo(37).extension; // "MzXML (*.mzxml)"
    const NFolder folder(NFilePath::Empty(), parameters.sourceFolder);
    NStringArray names;
    (void)folder.FindFiles(nullptr, &names);
    NFilePathArray inputs;
    for (const NString* name : names)
    {
        const NFilePath path(folder, *name);
        NString own;
        path.GetExtension(own);
        if (own.Matches(extension, false))
            (void)inputs.Add(path);
    }
    const std::string folderText = Std(parameters.sourceFolder);
    const std::string extensionText = Std(extension);
    if (inputs.GetCount() == 0)
    {
        ShowMessage(nullptr, NMessageKind::Error, title,
                    Ns("No '" + extensionText + "' file to import in folder '" + folderText + "'."),
                    NStr(""), -1);
        return false;
    }
    // The two questions have opposite answers: with one file the first button is "Cancel", so true
    // stops, while with several it is "Yes", so false stops.
    if (inputs.GetCount() == 1)
    {
        if (AskQuestion(nullptr, QuestionKey::NoKey, title,
                        NStr("Do you want to import only one file?"),
                        Ns("Only one file was found in '" + folderText +
                           "'. Importing only one file is not recommended "),
                        NStr(""), true, NStr("Cancel"), NStr("Continue"), false, false))
            return false;
    }
    else if (!AskQuestion(nullptr, QuestionKey::NoKey, title,
                          Ns("Do you want to import " + std::to_string(inputs.GetCount()) + " '" +
                             extensionText + "' files from folder '" + folderText + "'."),
                          NStr(""), NStr(""), true, NStr("Yes"), NStr("No"), false, false))
        return false;
    parameters.inputCount = inputs.GetCount();
    ShowProgress progress(title, NStr("Converting file. Please wait..."), 0, false, 0.1, true,
                          false, -1, ShowProgress::kStatusBar);
    ParsingListDialogNew* window = ParsingListDialogNew::GetInstance();
    if (window == nullptr || !window->AddFilesAndShow(inputs, 37) ||
        !window->Start([](std::unique_ptr<ParsedFileInformation> information)
                       { OnSuperHirnFileConverted(*information); }))
        return false;
    // The run takes the batch's serial as its number. OnSuperHirnFileConverted finds it by that
    // number, so it must be listed for a file to be counted.
    SuperHirn::Run& run =
        SuperHirn::AddSuperHirnRun(parameters, inputs, window->GetList().GetSerial());
    ImportConversions::Get().Add(run);
    (void)RunSuperHirn(title, run, true);
    return true;
}

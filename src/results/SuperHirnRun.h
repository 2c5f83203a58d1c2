#pragma once

#include "base/NFilePathArray.h"
#include "base/NString.h"
#include "importwin/ImportConversions.h"
#include "platform/NChildProcess.h"

#include <vector>

class NBaseString;
class NFilePath;
class ParsedFileInformation;

namespace SuperHirn
{
/// What the dialog gives a run; copied into it.
struct RunParameters
{
    NString parameterFile;
    NString sourceFolder;
    NString outputFolder; // empty until the run starts
    NString traceFile;    // set when the run starts
    NString projectName;
    int inputCount = 0;
};

/// One superHirn analysis: its process and the conversion of its input files by the import
/// window (serial: the batch's number, -1 for a new analysis of an existing match set). The run
/// list owns it; leaving the list ends the process and deletes the run 15 seconds later.
class Run : public ImportConversions::Conversion
{
public:
    Run(const RunParameters& parameters, const NFilePathArray& inputFiles, int runNumber);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    /// Ends the process and drops the run's pending callbacks; the output folder goes with it.
    ~Run() override;

    [[nodiscard]] int GetSerial() const override { return runNumber; }
    /// The import window stopped the run's files: out of the run list.
    void End() override;
    /// A process still running is terminated.
    void EndProcess();

    NFilePathArray convertedFiles; // per input file: the MS-Run file made, empty until made
    NChildProcess process;
    int runNumber;
    NFilePathArray inputFiles;
    RunParameters parameters;
    NString matchSetName;
    int convertedCount = 0;
};

/// The runs, in creation order.
[[nodiscard]] const std::vector<Run*>& GetSuperHirnRuns();
/// A new run in the list.
Run& AddSuperHirnRun(const RunParameters& parameters, const NFilePathArray& inputFiles,
                     int runNumber);
/// The first run of number, else null.
[[nodiscard]] Run* FindSuperHirnRun(int runNumber);
/// Takes run out of the list, ends its process and deletes it 15 seconds later.
void RemoveSuperHirnRun(Run& run);
/// Deletes every run (program end, tests).
void DeleteAllSuperHirnRuns();

/// The settings entry of the program's path.
inline constexpr const char* kProgramSetting = "SuperHirnProgram";
/// The configured program: the setting, else "PlugIns/superHirn" in the program's folder.
[[nodiscard]] NString GetProgramPath();
/// Sets the program's path in the settings; false when it cannot be saved.
bool SetProgramPath(const NBaseString& path);
/// Shows a trace file's text in a window titled title.
using TraceViewer = void (*)(const NBaseString& title, const NBaseString& text);
/// Installs viewer (null: none) and answers the one it replaces.
TraceViewer InstallTraceViewer(TraceViewer viewer);
/// The delay between two looks at a running process.
inline constexpr int kPollMilliseconds = 15000;
} // namespace SuperHirn

/// Starts superHirn for run with a private output folder (and its trace file when withTrace);
/// the completion check follows in 15 seconds. False, told under title, when the program is
/// missing (nothing scheduled) or cannot start.
bool RunSuperHirn(const NBaseString& title, SuperHirn::Run& run, bool withTrace);
/// The completion check (a delayed callback, data: the run): polls again in 15 seconds until
/// the process has ended and every file is converted, then imports the result.
void ImportSuperHirnAnalysis(void* run);
/// The import window's per-file callback of a run's batch.
void OnSuperHirnFileConverted(const ParsedFileInformation& information);
/// Lists the mzXML files of the source folder, asks, queues them in the import window and
/// starts superHirn; true when started.
bool ConvertAndRunSuperHirn(const NBaseString& title, SuperHirn::RunParameters& parameters);

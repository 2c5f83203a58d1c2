/*
 * Carries out the commands that bring results of the outside programs Quorin and superHirn into
 * the project. The Quorin command reads a text file and annotates the one selected gel. The
 * superHirn command works on the match set of the current sheet: ChooseSuperHirnWork decides
 * between importing a results file and starting a new analysis, and the command then follows that
 * choice. A further command starts superHirn from a dialog's parameters, and an installer hooks
 * the text report up as the viewer for superHirn traces.
 */
#include "app/ResultsCommands.h"

#include "app/FilePathParam.h"
#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NFileType.h"
#include "base/Vocabulary.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "results/QuorinResults.h"
#include "reports/NTextReport.h"
#include "results/SuperHirnDialog.h"
#include "results/SuperHirnImport.h"
#include "results/SuperHirnRun.h"
#include "sheets/Sheet.h"

#include <string>
#include <vector>

namespace
{
constexpr NFileType::Type kTextTable = 11; // "Text (*.txt)"
constexpr NFileType::Type kXmlType = 12;   // "XML (*.xml)"

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

NString Ns(const std::string& s)
{
    return NString(NStr(s.c_str(), int(s.size())));
}

// The outcome of ChooseSuperHirnWork: kImport goes on to ask for a results file, kNewAnalysis
// starts superHirn again, and kNothing ends the command without a change.
enum class SuperHirnChoice
{
    kImport,
    kNewAnalysis,
    kNothing
};

/// What to do with a match set analysed before: a new analysis needs its parameter file and
/// every mzXML source, all in one folder (given back).
SuperHirnChoice ChooseSuperHirnWork(const NBaseString& title, NPopulation& matchSet,
                                    NString& sourceFolder)
{
    // The match set's comment holds the path of its parameter file. Without such a file on disk no
    // analysis can be repeated, so the import is chosen without a question.
    const NFilePath parameterFile(NFilePath::Empty(), matchSet.GetComment());
    if (parameterFile.IsEmpty() || !parameterFile.Exists())
        return SuperHirnChoice::kImport;
    std::vector<NPopulationLeaf*> leaves;
    matchSet.CollectAllLeaves(leaves, false);
    bool missing = false;
    NFilePathArray folders;
    for (NPopulationLeaf* leaf : leaves)
    {
        // A leaf's comment is taken as the path of its mzXML source. One empty or vanished path is
        // enough to rule out a new analysis.
        const NFilePath source(NFilePath::Empty(), leaf->GetComment());
        if (source.IsEmpty() || !source.Exists())
        {
            missing = true;
            continue;
        }
        // Folders are gathered without duplicates, so the count tells how many places the sources
        // lie in. Three sources in one folder give 1 and allow a new analysis; spread over two
        // folders they give 2 and leave only the import.
        NFilePath folder;
        source.GetFolder(folder);
        (void)folders.AddUnique(folder);
    }
    const std::string name = Std(matchSet.GetName());
    // Without leaves there is no source folder to analyse: as when files are missing.
    if (missing || folders.GetCount() != 1)
        return AskQuestion(nullptr, QuestionKey::NoKey, title,
                           NStr("Do you want to import superHirn analysis results from file?"),
                           Ns("MatchSet '" + name +
                              "' has been analysed with superHirn but some files( def or "
                              "mzXml) are missing to perform new analysis."),
                           NStr(""), true, NStr("Yes"), NStr("No"), false, false)
                   ? SuperHirnChoice::kImport
                   : SuperHirnChoice::kNothing;
    if (AskQuestion(nullptr, QuestionKey::NoKey, title,
                    NStr("Do you want to import superHirn analysis results from file or perform "
                         "new analysis?"),
                    Ns("MatchSet '" + name + "' has been analysed with superHirn."), NStr(""),
                    true, NStr("Import results"), NStr("Do new analysis"), false, true))
        return SuperHirnChoice::kImport;
    // AskQuestion returns false both for "Do new analysis" and for a cancelled question, so the
    // dialog manager has to be asked which it was before an analysis is started.
    if (NPopUpDialogManager::Get().IsQuestionCancelled())
        return SuperHirnChoice::kNothing;
    // Index 0 exists, because a folder count other than 1 has already returned above.
    sourceFolder = folders[0]->GetString();
    return SuperHirnChoice::kNewAnalysis;
}
} // namespace

bool ImportQuorinIdentificationsCommand(NCmd& command, CommandContext& context)
{
    const NBaseString& title = command.GetName().GetName();
    const NDynamicArray<Gel*>& gels = context.GetSelectedGels();
    // The annotations go to a single gel, so none or several selected are refused with a message
    // before a file is asked for.
    if (gels.GetCount() != 1)
    {
        ShowMessage(nullptr, NMessageKind::Error, title,
                    NString(NStr("You need to have only one selected "), GetRunTerm(), NStr(".")),
                    NString::Empty(), -1);
        return true;
    }
    NDynamicArray<NFileType::Type> types;
    (void)types.Add(kTextTable);
    NFilePath path;
    // Getting no path is the one case where this command returns false; a wrong selection or an
    // unreadable file still returns true.
    if (!FilePathParam::GetPath(path, title, types))
        return false;
    Quorin::Results reader(title);
    // Annotations are created only from a file that was read successfully, so a failed read leaves
    // the gel as it was.
    if (ReadQuorinResults(reader, path))
        (void)CreateQuorinAnnotations(reader, *gels[0]);
    return true;
}

bool ImportSuperHirnResultsCommand(NCmd& command, CommandContext& context)
{
    const NBaseString& title = command.GetName().GetName();
    Sheet* sheet = context.GetSheet();
    // Stays null without a sheet or when the sheet shows no match set; the command then ends
    // silently and still returns true.
    NPopulation* matchSet = sheet != nullptr && sheet->ShowsMatchSet() ? sheet->GetPopulation()
                                                                        : nullptr;
    if (matchSet == nullptr)
        return true;
    NString sourceFolder;
    switch (ChooseSuperHirnWork(title, *matchSet, sourceFolder))
    {
    case SuperHirnChoice::kNothing:
        return true;
    case SuperHirnChoice::kNewAnalysis:
    {
        SuperHirn::RunParameters parameters;
        // The same path that ChooseSuperHirnWork has just found to exist.
        parameters.parameterFile = matchSet->GetComment();
        if (NProject* project = matchSet->GetProject())
            parameters.projectName = project->GetName();
        parameters.sourceFolder = sourceFolder;
        // The run is registered before it starts and is used by reference from here on, so the
        // match set's name is set on the registered run itself.
        SuperHirn::Run& run = SuperHirn::AddSuperHirnRun(parameters, NFilePathArray(), -1);
        run.matchSetName = matchSet->GetName();
        // A successful run is imported at once. After a failure the run is removed only if its
        // process never started and it has no output folder; in the other cases it stays
        // registered.
        if (RunSuperHirn(title, run, true))
            ImportSuperHirnAnalysis(&run);
        else if (!run.process.IsStarted() && run.parameters.outputFolder.IsEmpty())
            SuperHirn::RemoveSuperHirnRun(run); // no program: nothing will check it
        return true;
    }
    case SuperHirnChoice::kImport:
        // Leaves the switch for the file import below; the other two choices have already
        // returned.
        break;
    }
    NStringArray runNames;
    NStringArray sourceNames;
    CollectSuperHirnNames(*matchSet, runNames, sourceNames);
    NDynamicArray<NFileType::Type> types;
    (void)types.Add(kXmlType);
    NFilePath path;
    // A file choice given up counts as handled, so this returns true where the Quorin command
    // returns false.
    if (!FilePathParam::AskPath(path, NStr("Choose superHirn results file to import"), types))
        return true;
    (void)ImportSuperHirnPeaks(title, path, *matchSet, sourceNames, runNames, false);
    // The sheet cannot be null here, since matchSet was taken from it. The peaks are shown
    // whatever the import returned.
    ShowSuperHirnPeaks(*sheet);
    return true;
}

bool ImportSuperHirnAndMSDataCommand(NCmd&, CommandContext&)
{
    SuperHirn::DialogParameters dialog;
    SuperHirn::RunParameters parameters;
    // A dialog that returns false starts nothing, and the command still counts as handled.
    if (dialog.Run(parameters))
        (void)ConvertAndRunSuperHirn(NStr("Run superHirn"), parameters);
    return true;
}

// The viewer is a lambda without captures, so it depends on no object that would have to outlive
// the registration.
void InstallSuperHirnTraceReport()
{
    (void)SuperHirn::InstallTraceViewer([](const NBaseString& title, const NBaseString& text) {
        (void)NTextReport::Show(title, NStr(""), text);
    });
}

/*
 * Imports match sets into a project, either from a single file or from an archive that may hold
 * several. The archive path works in two passes: the first extracts the match-set entries and
 * reads only their heads, so the user can be warned about names already taken and choose what to
 * import. The second restores the archive into a work folder, loads each chosen file into a
 * temporary project and hands the resulting root to the target. Entry names link the two passes,
 * since each extracts into its own work folder.
 */
#include "project/MatchSetImport.h"

#include "base/MessageBox.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "project/BackupRestoreConvert.h"
#include "project/CUnzipper.h"
#include "project/MatchSetFile.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NProject.h"
#include "project/ProjectImport.h"
#include "project/ProjectPaths.h"
#include "project/SelectionPresenter.h"

#include <strings.h>

namespace
{
constexpr int kMatchSetType = 20;

NFilePath ToPath(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

/// Position of name among names: the same text, else the only one equal ignoring case; -1.
int IndexOfName(const std::vector<std::string>& names, const std::string& name)
{
    // An exact match returns at once, even after case-insensitive hits. Otherwise the last hit
    // counts only if it was the sole one: "a.MDA" against {"A.mda"} gives 0, but against {"A.mda",
    // "a.mda"} it is ambiguous and gives -1.
    int caseMatch = -1;
    int caseMatches = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (names[i] == name)
            return int(i);
        if (names[i].size() == name.size() && strcasecmp(names[i].c_str(), name.c_str()) == 0)
        {
            caseMatch = int(i);
            ++caseMatches;
        }
    }
    return caseMatches == 1 ? caseMatch : -1;
}
} // namespace

// On failure the user is told and null comes back. On success the root is already among the
// project's match sets.
NPopulation* LoadMatchSetIntoProject(NProject& project, const NBaseString& title,
                                     const NFilePath& path)
{
    NPopulation* root = ImportMatchSetFile(path, project);
    if (root == nullptr)
    {
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("MatchSet file can not be read."),
                    NStr(""), -1);
        return nullptr;
    }
    // Runs after the import because it is given the whole project, which by then includes the new
    // root.
    if (const FilePathConvert* converter = project.GetPathConverter())
        ApplyPathConverter(*converter, project);
    return root;
}

// True only if every requested entry was added: two out of three gives false, while an empty
// request gives true with a count of 0.
bool ImportMatchSetsFromArchive(NProject& target, const NFilePath& archive,
                                const NBaseString& title, const std::vector<std::string>& paths,
                                const std::vector<std::string>& entryNames)
{
    (void)paths;
    NProject temporary(NStr("Tmp Project"), NStr(""));
    RestoreWorkFolder work;
    std::vector<std::string> names;
    std::vector<std::string> targets;
    if (!PrepareRestoreFolder(work) ||
        !RestoreArchiveFiles(archive.GetText(), work.GetPath(), nullptr, names, targets, 1))
    {
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("Unable to read export file."),
                    NStr(""), -1);
        return false;
    }
    const BackupRestoreConvert converter(names, targets);
    // Must be set before the loop, as LoadMatchSetIntoProject takes the converter from the project
    // it loads into.
    temporary.SetPathConverter(&converter);
    temporary.SetPathInFolder(ToPath(work.GetPath()));
    int count = 0;
    for (const std::string& entry : entryNames)
    {
        // The index found in names is also used on targets, so the two lists must stay parallel.
        // An entry without a match is skipped and, being uncounted, makes the result false.
        const int at = IndexOfName(names, entry);
        if (at < 0)
            continue;
        NPopulation* matchSet =
            LoadMatchSetIntoProject(temporary, title, ToPath(targets[std::size_t(at)]));
        if (matchSet != nullptr && ArchiveImportHost::Get().AddMatchSetToProject(*matchSet, target))
            ++count;
    }
    ShowMessage(
        nullptr, NMessageKind::Information, title,
        NString(NStr(std::to_string(count).c_str()), NStr(" matchSets were succesfully imported")),
        NStr(""), -1);
    return count == int(entryNames.size());
}

void ImportMatchSetArchive(const NBaseString& title, const NFilePath& archive, NProject& target)
{
    RestoreWorkFolder work;
    std::vector<std::string> names;
    std::vector<std::string> extracted;
    if (!ExtractEntriesOfKind(title, archive.GetText(), NStr("MatchSet"), kMatchSetType, work,
                              names, extracted))
        return;
    if (extracted.empty())
    {
        ShowMessage(nullptr, NMessageKind::Error, title,
                    NStr("No matchSet is included in this file."), NStr(""), -1);
        return;
    }
    (void)target.EnsureRead();
    std::vector<std::string> readNames;
    std::vector<std::string> readPaths;
    std::vector<NString> matchSetNames;
    NString taken;
    for (std::size_t i = 0; i < extracted.size(); ++i)
    {
        PopulationProperties head;
        // An unreadable head is left out of all three lists together, which keeps their indexes
        // aligned. If the second of three files fails, row 1 stands for the third file in each
        // list.
        if (!ReadMatchSetHead(ToPath(extracted[i]), head))
            continue;
        const NString& name = head.names.GetName();
        readNames.push_back(names[i]);
        readPaths.push_back(extracted[i]);
        matchSetNames.push_back(name);
        // A name already in the target only adds a line to the warning; the match set can still be
        // chosen.
        if (target.GetContainer().FindByName(name) != nullptr)
            taken.Append(NStr("\n   - "), name);
    }
    if (matchSetNames.empty())
    {
        ShowMessage(nullptr, NMessageKind::Error, title,
                    NStr("No matchSet is included in this file."), NStr(""), -1);
        return;
    }
    if (!taken.IsEmpty())
        ShowMessage(nullptr, NMessageKind::Warning, title,
                    NStr("Some matchSets are already included"),
                    NString(NStr("The following matchSets already exist:"), taken,
                            NStr("\nThey will be automatically renamed.")),
                    -1);
    std::vector<int> chosen;
    // A single candidate needs just a yes or no, and yes selects row 0.
    if (matchSetNames.size() == 1)
    {
        if (!AskQuestion(
                nullptr, QuestionKey::NoKey, title,
                NString(NStr("Do you want to import the matchSet '"), matchSetNames[0], NStr("'?")),
                NStr(""), NStr(""), true, NStr("Yes"), NStr("No"), false, false))
            return;
        chosen.push_back(0);
    }
    else
    {
        NDynamicArray<NStringArray*> rows;
        for (const NString& name : matchSetNames)
        {
            auto* row = new NStringArray();
            (void)row->Add(name);
            (void)rows.Add(row);
        }
        const bool accepted = SelectionPresenter::Get().SelectRows(
            title, NStr("Choose matchSets to add in project"), rows, {}, true, nullptr, chosen);
        // The rows are allocated with new above, so they are released before the test below, which
        // may return early.
        rows.DeleteAll();
        if (!accepted || chosen.empty())
            return;
    }
    std::vector<std::string> chosenNames;
    std::vector<std::string> chosenPaths;
    // Chosen values are row numbers in the dialog, filled in the order of matchSetNames, so they
    // index readNames and readPaths directly.
    for (const int row : chosen)
    {
        chosenNames.push_back(readNames[std::size_t(row)]);
        chosenPaths.push_back(readPaths[std::size_t(row)]);
    }
    (void)ImportMatchSetsFromArchive(target, archive, title, chosenPaths, chosenNames);
}

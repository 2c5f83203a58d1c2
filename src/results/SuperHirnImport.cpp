/*
 * Turns a finished superHirn run into a MatchSet and fills its MS-Runs with the peaks and matches
 * of a result file. ImportSuperHirnMatchSet comes first: it adds a leaf for the converted files
 * and returns two parallel name arrays, source file name and MS-Run name at the same index.
 * ImportSuperHirnPeaks uses these arrays to find the open MS-Run behind a name in the result file,
 * then places, creates, adds and pairs the peaks in that order. For a MatchSet that already
 * exists, CollectSuperHirnNames recovers the same arrays from the source paths kept as leaf
 * comments.
 */
#include "results/SuperHirnImport.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NFileType.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/QBusyState.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "base/QuestionKey.h"
#include "base/Vocabulary.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/SpotsManager.h"
#include "project/ImportFileManager.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/NameRules.h"
#include "project/Tree.h"
#include "results/SuperHirnFeature.h"
#include "results/SuperHirnFiles.h"
#include "results/SuperHirnRun.h"
#include "sheets/WorkspaceView.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr NFileType::Type kMzXmlType = 37; // "MzXML (*.mzxml)"
constexpr int kShowAllPeaks = 5711;

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

NString Ns(const std::string& s)
{
    return NString(NStr(s.c_str(), int(s.size())));
}

NString BaseNameOf(const NFilePath& path)
{
    NString name;
    NString extension;
    path.GetBaseNameAndExtension(name, &extension);
    return name;
}

/// The base name of the leaf's MS-Run file.
NString RunNameOf(const NPopulationLeaf& leaf)
{
    return BaseNameOf(leaf.GetImageID().GetPath());
}

// Judges by the path's extension alone; the file need not exist. An empty path, as from a leaf
// without a comment, is refused.
bool IsMzXmlPath(const NFilePath& path)
{
    NString extension;
    path.GetExtension(extension);
    return !path.IsEmpty() && extension.Matches(NFileType::GetInfo(kMzXmlType).extension, false);
}

/// sourceNames' last entry equal to name (ignoring case) read as the MS-Run name at its index;
/// found tells whether there was one.
NString ToRunName(const NBaseString& name, const NStringArray& sourceNames,
                  const NStringArray& runNames, bool& found)
{
    // A name that is not in sourceNames is passed on unchanged, so a result file may also name an
    // MS-Run directly.
    const int index = sourceNames.IndexOf(name, false);
    found = index >= 0 && index < runNames.GetCount();
    return found ? NString(*runNames[index]) : NString(name);
}

/// A two-button question that can be closed; 0 first, 1 second, -1 closed.
int AskThreeWay(const NBaseString& title, const std::string& text, const std::string& detail,
                const char* first, const char* second)
{
    if (AskQuestion(nullptr, QuestionKey::NoKey, title, Ns(text), Ns(detail), NStr(""), true,
                    NStr(first), NStr(second), false, true))
        return 0;
    // False from AskQuestion covers both the second button and closing the box, so the manager is
    // asked which it was before another question is shown.
    return NPopUpDialogManager::Get().IsQuestionCancelled() ? -1 : 1;
}

// The new peaks also concern the MatchSets below the leaf's parent, so these are marked as
// modified along with it. A leaf without a parent changes nothing.
void MarkChanged(NPopulationLeaf& leaf)
{
    NPopulation* holder = leaf.GetParent();
    if (holder == nullptr)
        return;
    holder->SetModified(true);
    std::vector<NPopulation*> subs;
    holder->CollectSubMatchSets(subs);
    for (NPopulation* sub : subs)
        sub->SetModified(true);
}
} // namespace

// Searches from the back, so of several leaves with the same run name the last one wins, as
// ToRunName does for source names. Null when none matches.
NPopulationLeaf* FindRunLeafByName(NPopulation& matchSet, const NBaseString& name)
{
    std::vector<NPopulationLeaf*> leaves;
    matchSet.CollectAllLeaves(leaves, false);
    for (auto it = leaves.rbegin(); it != leaves.rend(); ++it)
        if (RunNameOf(**it).Matches(name, false))
            return *it;
    return nullptr;
}

// Reads the leaf comments that ImportSuperHirnMatchSet wrote. A leaf with the comment
// "/data/a.mzxml" whose MS-Run file has the base name "a_1" adds "a" to sourceNames and "a_1" to
// runNames. Leaves with another kind of comment add to neither array, which keeps the indexes of
// the two in step.
void CollectSuperHirnNames(NPopulation& matchSet, NStringArray& runNames, NStringArray& sourceNames)
{
    runNames.DeleteAll();
    sourceNames.DeleteAll();
    std::vector<NPopulationLeaf*> leaves;
    matchSet.CollectAllLeaves(leaves, false);
    for (NPopulationLeaf* leaf : leaves)
    {
        const NFilePath source(NFilePath::Empty(), leaf->GetComment());
        if (!IsMzXmlPath(source))
            continue;
        (void)sourceNames.Add(BaseNameOf(source));
        (void)runNames.Add(RunNameOf(*leaf));
    }
}

// False means only that path could not be read as a result file. Closing or declining a question
// returns true, so the caller cannot tell a stopped import from a finished one by the result.
bool ImportSuperHirnPeaks(const NBaseString& title, const NFilePath& path, NPopulation& matchSet,
                          const NStringArray& sourceNames, const NStringArray& runNames,
                          bool withoutConfirmation)
{
    QBusyState busy;
    const bool singleRun = runNames.GetCount() == 1;
    SuperHirn::ResultHead head;
    std::vector<std::unique_ptr<SuperHirn::Feature>> features;
    int unreadable = 0;
    if (!SuperHirn::ReadSuperHirnResult(path, singleRun, head, features, unreadable))
        return false;
    const std::string file = Std(path.GetString());
    // Neither message ends the import; the steps below also cope with a file that has no features
    // or no children.
    if (head.featureCount < 1)
        ShowMessage(nullptr, NMessageKind::Information, title,
                    Ns("File " + file + " doesn't contain any peak"), NStr(""), -1);
    else if (head.children.empty())
        ShowMessage(nullptr, NMessageKind::Information, title,
                    Ns("File " + file + " doesn't contain any matches"), NStr(""), -1);

    // The MS-Runs by run number.
    std::vector<std::pair<NString, int>> wanted;
    // A single run has no child list to take a number from, so it gets number 0, and only features
    // whose runNumber is 0 can be placed in it.
    if (singleRun)
    {
        bool found = false;
        const NString name = ToRunName(head.name, sourceNames, runNames, found);
        wanted.emplace_back(name, 0);
    }
    else
        for (const auto& [name, number] : head.children)
        {
            bool found = false;
            wanted.emplace_back(ToRunName(name, sourceNames, runNames, found), number);
        }
    // runs and leavesOfRuns grow together, so index i means the same MS-Run in both.
    std::vector<std::pair<Gel*, int>> runs;
    std::vector<NPopulationLeaf*> leavesOfRuns;
    std::vector<Gel*> withPeaks;
    std::vector<std::string> missing;
    int highest = -1;
    for (const auto& [name, number] : wanted)
    {
        NPopulationLeaf* leaf = FindRunLeafByName(matchSet, name);
        Gel* gel = leaf != nullptr ? leaf->GetOpenGel() : nullptr;
        // A leaf that exists but has no open Gel is listed as missing too, since there is nothing
        // to put peaks into.
        if (gel == nullptr)
        {
            missing.push_back(Std(name));
            continue;
        }
        runs.emplace_back(gel, number);
        leavesOfRuns.push_back(leaf);
        if (gel->GetSpotsManager()->GetCount() > 0)
            withPeaks.push_back(gel);
        highest = std::max(highest, number);
    }
    const std::string runsTerm = Std(GetRunsTerm());
    bool deleteExisting = false;
    if (!withPeaks.empty())
    {
        std::string text = "The following " + runsTerm + " already contain some peaks:\n";
        for (Gel* gel : withPeaks)
            text += "- " + Std(BaseNameOf(gel->GetId().GetPath())) + "\n";
        const int answer = AskThreeWay(title, "Do you want to replace existing peaks?", text,
                                       "Delete existing peaks", "Keep existing peaks");
        if (answer < 0)
            return true;
        deleteExisting = answer == 0;
        // The old peaks have to go before places are sought below, because PlaceSuperHirnPeak
        // refuses a feature whose box holds the position of a peak already in the Gel.
        if (deleteExisting)
            for (Gel* gel : withPeaks)
                gel->GetSpotsManager()->DeleteAll();
    }
    if (!missing.empty())
    {
        std::string text =
            "The following " + runsTerm + " can't be found. Some peaks could not be imported:\n";
        for (const std::string& name : missing)
            text += "- " + name + "\n";
        if (!AskQuestion(nullptr, QuestionKey::NoKey, title, NStr("Do you want to proceed?"),
                         Ns(text), NStr(""), true, NStr("Yes"), NStr("No"), false, false))
            return true;
    }
    // withoutConfirmation skips this question only; those about existing peaks and missing runs
    // are asked regardless.
    if (!withoutConfirmation &&
        !AskQuestion(nullptr, QuestionKey::NoKey, title,
                     Ns("Do you want to import " + std::to_string(head.featureCount) +
                        " peaks in " + std::to_string(head.children.size()) + " " + runsTerm),
                     NStr(""), NStr(""), true, NStr("Yes"), NStr("No"), false, false))
        return true;

    // A negative "ID" names no MS-Run.
    const std::size_t tableSize = std::size_t(std::max(highest, -1) + 1);
    // Indexed directly by run number, with null for numbers that have no MS-Run. Children numbered
    // 0, 2 and 5 give highest 5 and six entries, of which 1, 3 and 4 stay null. With no run found,
    // highest is -1 and the tables are empty.
    std::vector<Gel*> runsByNumber(tableSize, nullptr);
    std::vector<NPopulationLeaf*> leavesByNumber(tableSize, nullptr);
    // Both tables are filled in the same step, so an entry with a Gel also has its leaf;
    // MarkChanged below relies on that. If two runs carry the same number, the later one takes the
    // entry.
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].second >= 0)
        {
            runsByNumber[std::size_t(runs[i].second)] = runs[i].first;
            leavesByNumber[std::size_t(runs[i].second)] = leavesOfRuns[i];
        }
    std::vector<NDynamicArray<BaseSpot*>> charges(tableSize);
    std::vector<NDynamicArray<BaseSpot*>> isotopes(tableSize);
    // Every place is found before any peak is made: making peaks moves the peaks' geometry,
    // which would rebuild an MS-Run's peak index at the next query.
    struct Place
    {
        SuperHirn::Feature* feature;
        QPoint apex;
        QRect box;
    };
    std::vector<Place> places;
    // Clearing peak first means that a feature that finds no place is left without one, and
    // PairSuperHirnPeaks then passes over it. The range test on number comes before the table
    // access and also lets the creation loop use runNumber as an index without checking again.
    const auto place = [&](SuperHirn::Feature& feature)
    {
        feature.peak = nullptr;
        const int number = feature.runNumber;
        if (number < 0 || std::size_t(number) >= tableSize || runsByNumber[number] == nullptr)
            return;
        Place at{&feature, QPoint(), QRect()};
        if (PlaceSuperHirnPeak(*runsByNumber[number], feature, at.apex, at.box))
            places.push_back(at);
    };
    // Matched features are placed by their own runNumber, so one feature usually leads to peaks in
    // several MS-Runs. The places are tested only against peaks already in a Gel, not against each
    // other, as none of the new peaks has been added yet.
    for (const auto& feature : features)
    {
        place(*feature);
        for (SuperHirn::Feature* other : feature->matched)
            place(*other);
    }
    for (const Place& at : places)
    {
        const auto number = std::size_t(at.feature->runNumber);
        CreateSuperHirnPeak(*at.feature, at.apex, at.box, charges[number], isotopes[number]);
    }

    int added = 0;
    int receiving = 0;
    for (std::size_t number = 0; number < tableSize; ++number)
    {
        Gel* gel = runsByNumber[number];
        if (gel == nullptr)
            continue;
        // Identifiers of kept peaks stay theirs: new ones go above them.
        const bool keeps = !deleteExisting && gel->GetSpotsManager()->GetCount() > 0;
        // An MS-Run that was emptied above, or was empty from the start, is filled in replace
        // mode, so its charge peaks keep the feature numbers of the result file. Only where old
        // peaks remain are the new ones renumbered.
        AddSuperHirnPeaks(*gel, charges[number], isotopes[number], !keeps);
        if (charges[number].GetCount() > 0)
        {
            ++receiving;
            // Only charge peaks are counted, so a feature with its isotope peak counts once.
            added += charges[number].GetCount();
        }
        MarkChanged(*leavesByNumber[number]);
    }

    // Matches belong to the whole tree, so the table is the one of the root. If the MatchSet has
    // tables, theirs is brought up to date with its Gels and used; otherwise a table is made for
    // this import alone, and own must stay alive as long as the reference to it is used.
    NPopulation* root = matchSet.GetRoot();
    NPopulation::RootData* data = root->GetRootData();
    MatchSetTables* tables = data != nullptr ? MatchSetTables::Of(data->GetMatchSet()) : nullptr;
    std::unique_ptr<BasePairTable> own;
    if (tables != nullptr)
        (void)tables->SyncGels();
    else
        own = std::make_unique<BasePairTable>(root);
    BasePairTable& table = tables != nullptr ? tables->GetTable() : *own;
    (void)table.UpdateAllMatches(true);

    // Counts what was really added. Features that were read but found no place are not mentioned;
    // only unreadable ones get their own line.
    std::string summary = std::to_string(added) + " peaks have been added to " +
                          std::to_string(receiving) + " " + runsTerm + ".";
    if (unreadable > 0)
        summary += "\n" + std::to_string(unreadable) + " peaks can't be read.";
    ShowMessage(nullptr, NMessageKind::Information, title, Ns(summary), NStr(""), -1);

    // Needs the peak pointers that CreateSuperHirnPeak set in the features, and peaks that already
    // belong to their MS-Runs, so it comes after AddSuperHirnPeaks. The features are still owned
    // by this function here and are freed when it returns.
    PairSuperHirnPeaks(features, runsByNumber, table);
    return true;
}

// Runs the registered command on the given sheet through a context of its own. If no command has
// this identifier, nothing happens.
void ShowSuperHirnPeaks(Sheet& sheet)
{
    CommandContext context;
    context.Update(&sheet);
    if (NCmd* command = NCommandManager::Instance().FindCommand(kShowAllPeaks))
        (void)command->Execute(context);
}

namespace
{
NProject* FindProject(const NBaseString& name)
{
    NWorkspace* workspace = GetWorkspace();
    return workspace != nullptr ? workspace->GetProjects().FindByName(name) : nullptr;
}
} // namespace

// Looks the MatchSet up by name at each call instead of keeping a pointer, so one deleted in the
// meantime gives null and not a dangling address. An empty matchSetName means that the run has not
// been imported yet.
NPopulation* FindSuperHirnMatchSet(const SuperHirn::Run& run)
{
    if (run.matchSetName.IsEmpty())
        return nullptr;
    NProject* project = FindProject(run.parameters.projectName);
    return project != nullptr ? project->GetContainer().FindByName(run.matchSetName) : nullptr;
}

// Works once per run: the first success stores the name in run.matchSetName, and later calls only
// look that MatchSet up. They leave both name arrays empty, so the caller has to get the names
// another way, such as from CollectSuperHirnNames. Without a readable parameter file the result is
// false with no message.
bool ImportSuperHirnMatchSet(SuperHirn::Run& run, NPopulation*& matchSet, NStringArray& sourceNames,
                             NStringArray& runNames)
{
    const NStr title("Import superHirn results");
    sourceNames.DeleteAll();
    runNames.DeleteAll();
    matchSet = nullptr;
    if (!run.matchSetName.IsEmpty())
    {
        matchSet = FindSuperHirnMatchSet(run);
        return matchSet != nullptr;
    }
    NProject* project = FindProject(run.parameters.projectName);
    if (project == nullptr)
    {
        ShowMessage(nullptr, NMessageKind::Error, title,
                    Ns("Project '" + Std(run.parameters.projectName) +
                       "' was deleted, import superHirn results fails."),
                    NStr(""), -1);
        return false;
    }
    SuperHirn::ParameterFileInfo info;
    if (!ReadSuperHirnParameterFile(NFilePath(NFilePath::Empty(), run.parameters.parameterFile),
                                    info))
        return false;
    // The MatchSet is named after the project name inside the parameter file, while the project
    // that receives it was found by the name kept in run.parameters.
    NString name = info.projectName;
    NPopulationContainer& container = project->GetContainer();
    NPopulation* parent = nullptr;
    if (NPopulation* existing = container.FindByName(name))
    {
        const bool replace =
            AskQuestion(nullptr, QuestionKey::NoKey, title,
                        NStr("Do you want to replace the existing one or create a new one"),
                        Ns("A MatchSet already exists with th name '" + Std(name) + "'"), NStr(""),
                        true, NStr("Replace MatchSet"), NStr("Create MatchSet"), false, true);
        if (replace)
        {
            // The parent has to be read before Delete, as existing must not be used afterwards. It
            // is also kept for the creation below, so that the replacement hangs under the same
            // parent.
            parent = existing->GetParent();
            if (parent != nullptr)
            {
                existing->Delete();
                parent->SetModified(true);
            }
            else
                (void)container.Remove(existing, true);
        }
        else if (!NPopUpDialogManager::Get().IsQuestionCancelled())
        {
            // The new name must differ both from the names the project lists and from those of the
            // nodes in the container, so the two sets are joined before MakeUniqueName chooses.
            std::vector<NPopulation*> all;
            container.GetAllMatchSets(all);
            NStringArray names;
            for (const NString* known : project->GetMatchSetNames())
                (void)names.Add(*known);
            for (NPopulation* node : all)
                (void)names.Add(node->GetName());
            NString unique;
            MakeUniqueName(names, name, unique);
            name = unique;
        }
    }
    const NString comment(run.parameters.parameterFile);
    // parent is set only when a MatchSet below another one was replaced; in the other cases the
    // new one is created at the container's top level.
    if (parent != nullptr)
        matchSet = parent->CreateChild(name, 0, comment, false, Tree<NPopulation>::kLast);
    else
        matchSet =
            container.CreateMatchSet(name, 0, true, comment, false, Tree<NPopulation>::kLast);
    if (matchSet == nullptr)
    {
        ShowMessage(
            nullptr, NMessageKind::Error, title,
            Ns("MatchSet '" + Std(name) + "' can not be created, import superHirn results fails."),
            NStr(""), -1);
        return false;
    }
    matchSet->SetComment(comment);
    const NString& extension = NFileType::GetInfo(kMzXmlType).extension;
    NWorkspace* workspace = GetWorkspace();
    for (int i = 0; i < run.inputFiles.GetCount(); ++i)
    {
        // convertedFiles runs parallel to inputFiles; a missing or empty entry means there is no
        // converted file to add for that input. Files skipped here or further down add to neither
        // name array, so the indexes of the two still agree.
        if (i >= run.convertedFiles.GetCount() || run.convertedFiles[i]->IsEmpty())
            continue;
        const NFilePath& converted = *run.convertedFiles[i];
        if (workspace != nullptr)
            workspace->GetImportFileManager().AddFile(converted, 8, NString());
        GelID identity;
        if (!identity.Register(converted))
            continue;
        NPopulationLeaf* leaf =
            NPopulation::AddMSRun(matchSet, identity, Tree<NPopulation>::kLast, false);
        if (leaf == nullptr)
            continue;
        // The converted file's base name stands for that of its source, while the run name is read
        // from the leaf, whose path need not have the same base name.
        const NString base = BaseNameOf(converted);
        (void)sourceNames.Add(base);
        (void)runNames.Add(RunNameOf(*leaf));
        // Rebuilds the path of the source file: base name "a" and source folder "/data" give a
        // path such as "/data/a.mzxml". The leaf keeps it as its comment, and
        // CollectSuperHirnNames depends on this extension to recognise the leaf later.
        NFilePath source(NFilePath(NFilePath::Empty(), run.parameters.sourceFolder), base);
        source.AddExtension(extension);
        leaf->SetComment(source.GetString());
    }
    RefreshWorkspaceView();
    // Stored last, so a failed attempt leaves it empty and can be repeated. The name is taken from
    // the MatchSet itself, because FindSuperHirnMatchSet will search for exactly that.
    run.matchSetName = matchSet->GetName();
    return true;
}

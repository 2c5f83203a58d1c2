/*
 * Brings labels and descriptions from table files into MS-Runs, and adds or deletes descriptions
 * on the selected runs. ImportAnnotations lists the labels it made in imported, and
 * CreatePeaksOfImportedLabels works from such a list to build peaks and, if the user agrees,
 * matches between them. ImportDescriptions turns a table into three parallel arrays and sets them
 * as run properties. Changes to properties are preceded by an undo record of the run. The dialogs
 * are reached through two replaceable static hooks, and the description commands take their input
 * from a script instead when one supplies it.
 */
#include "annotation/AnnotationImport.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryParams.h"
#include "annotation/DescriptionDialogs.h"
#include "annotation/GelPropertyUndo.h"
#include "annotation/LabelImport.h"
#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NHashString.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"
#include "detection/PeakFromBox.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "prefs/CategoryData.h"
#include "prefs/SharedCategoryData.h"
#include "tables/LabelData.h"
#include "tables/TableFileReader.h"
#include "ui/AskDescriptionText.h"
#include "ui/PropertyCatalogue.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <strings.h>

namespace
{
constexpr int kFileNameProperty = 2;
constexpr int kPeakMargin = 5;

// User-interface thread only.
ImportCategoryAsker s_categoryAsker = nullptr;
DescriptionChoices s_choices = {&ChooseDescriptionCategory, &ChooseDescriptionsToDelete};

const NString& NameOf(const NCmd& command)
{
    return command.GetName().GetName();
}

bool SameText(const NBaseString& a, const NBaseString& b)
{
    // The lengths are compared first because strncasecmp looks at the length of a only: without
    // that test "run1" would equal "run10".
    return a.GetLength() == b.GetLength() &&
           strncasecmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0;
}

/// A path as a stored file may write it: '\' separators read as '/'.
NFilePath AsPath(const NBaseString& text)
{
    NFilePath path;
    path.SetStoredText(text);
    return path;
}

NString FileNameOf(const NFilePath& path)
{
    NString name;
    path.GetNameOf(name);
    return name;
}

NString BaseNameOf(const NFilePath& path)
{
    NString name;
    path.GetBaseNameAndExtension(name);
    return name;
}

bool IsBlankCell(const NString* cell)
{
    return cell == nullptr || cell->IsEmpty() || cell->Matches(NStr("-"));
}

void Tell(NMessageKind kind, const NCmd& command, const std::string& text)
{
    ShowMessage(nullptr, kind, NameOf(command), NStr(text.c_str()), NString::Empty(), -1);
}

/// Every category named gets a program-wide definition, in order; a missing one is defined
/// through the asker. False when that was cancelled.
bool DefineMissingCategories(const NStringArray& names)
{
    for (const NString* name : names)
    {
        if (SharedCategoryData::Find(*name) != nullptr)
            continue;
        // The asker starts from a text category of the wanted name and may change it before it is
        // stored.
        CategoryData asked;
        asked.SetNameAndType(*name, CategoryDataBase::kText);
        // Without an installed asker a missing category counts as cancelled. Definitions made for
        // earlier names in the list stay in place.
        if (s_categoryAsker == nullptr || !s_categoryAsker(*name, asked))
            return false;
        SharedCategoryData::FindOrCreate(*name).AssignKeepingAttributes(asked);
    }
    return true;
}

/// "Add MS-Run Description": a category and a text.
class DescriptionParam : public NParameterList::Def
{
public:
    DescriptionParam()
    {
        // The order is fixed: AddDescriptionCommand reads and writes the category at position 0
        // and the text at position 1.
        AddString(NStr("Category"), NString(), true);
        AddString(NStr("Text"), NString(), true);
    }
    static const DescriptionParam& Get()
    {
        static const DescriptionParam instance;
        return instance;
    }
};

/// The hash of a label by category name and value text, both ignoring case.
struct LabelKey
{
    // Both members are hashes, so equal keys only suggest equal labels; PairEqualLabels compares
    // the texts as well.
    std::int32_t category;
    std::int32_t value;
    bool operator==(const LabelKey&) const = default;
};
struct LabelKeyHash
{
    std::size_t operator()(const LabelKey& key) const
    {
        // The casts through uint32_t stop a negative value hash from spreading its sign into the
        // category half. Category 1 and value -1 pack to 0x00000001FFFFFFFF.
        return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(key.category)) << 32) |
                                          std::uint32_t(key.value));
    }
};

/// One match for each two new peaks of equal labels on different MS-Runs, the labels taken in
/// order; an annotation pairs once.
void PairEqualLabels(BasePairTable& table, const std::vector<AnnotationLabel*>& imported)
{
    std::vector<LabelKey> keys;
    keys.reserve(imported.size());
    std::unordered_map<LabelKey, std::vector<std::size_t>, LabelKeyHash> buckets;
    // The first pass files each label's position under its key. Positions are added in rising
    // order, which the binary search in the second pass depends on.
    for (std::size_t i = 0; i < imported.size(); ++i)
    {
        const AnnotationLabel& label = *imported[i];
        const LabelKey key{NHashString(label.GetCategory().GetName()).GetHash(),
                           NHashString(label.GetValueText()).GetHash()};
        keys.push_back(key);
        buckets[key].push_back(i);
    }
    std::unordered_set<const Annotation*> used;
    for (std::size_t i = 0; i < imported.size(); ++i)
    {
        const AnnotationLabel& first = *imported[i];
        const Annotation& a = first.GetAnnotation();
        if (used.contains(&a) || a.GetLinkedPeak() == nullptr)
            continue;
        const std::vector<std::size_t>& bucket = buckets[keys[i]];
        // Only later labels are candidates, since earlier ones had their turn: in bucket {0, 3,
        // 5}, label 3 looks at 5 alone. If equal labels 0 and 1 lie on one run and 2 and 3 on
        // another, each on its own annotation with a peak, 0 pairs with 2 and 1 with 3.
        for (auto it = std::upper_bound(bucket.begin(), bucket.end(), i); it != bucket.end(); ++it)
        {
            const AnnotationLabel& second = *imported[*it];
            const Annotation& b = second.GetAnnotation();
            if (a.GetGel() == b.GetGel() || used.contains(&b) || b.GetLinkedPeak() == nullptr ||
                !SameText(first.GetCategory().GetName(), second.GetCategory().GetName()) ||
                !SameText(first.GetValueText(), second.GetValueText()))
                continue;
            // Both sides are marked, so neither can be paired again through another of its labels.
            used.insert(&a);
            used.insert(&b);
            table.PairPeaks({a.GetLinkedPeak(), b.GetLinkedPeak()});
            break;
        }
    }
}
} // namespace

bool TableNamesRun(const NBaseString& name, const NFilePath& runPath)
{
    const NFilePath named = AsPath(name);
    // Any one of three agreements is enough: the whole path, or either form of the name taken from
    // it. A table written where the runs lay in another folder can therefore still match.
    return named.IsEqual(runPath) || SameText(BaseNameOf(named), BaseNameOf(runPath)) ||
           SameText(FileNameOf(named), FileNameOf(runPath));
}

bool RecordGoesToRun(const NBaseString& name, const NFilePath& runPath)
{
    // Adds a comparison with the name as written in the table, not read as a path first.
    return TableNamesRun(name, runPath) || SameText(name, BaseNameOf(runPath));
}

bool DescriptionGoesToRun(const NBaseString& name, const NFilePath& runPath)
{
    // Stricter than TableNamesRun: no name is taken out of the table's text, so it has to be the
    // run's full path or its base name itself.
    return AsPath(name).IsEqual(runPath) || SameText(name, BaseNameOf(runPath));
}

bool ReadDescriptionTable(TableFileReader& table, NStringArray& names, NStringArray& categories,
                          NStringArray& values)
{
    names.DeleteAll();
    categories.DeleteAll();
    values.DeleteAll();
    if (!table.CheckColumns({kFileNameProperty}, false))
        return false;
    std::vector<const NString*> header;
    table.GetHeader(header);
    std::vector<int> columns;
    // Column 0 gives the MS-Run name, so the search for label columns starts at 1.
    for (int c = 1; c < int(header.size()); ++c)
    {
        const NString& caption = *header[std::size_t(c)];
        if (!caption.IsEmpty() && FindPropertyByName(caption) == kLabelProperty)
            columns.push_back(c);
    }
    std::vector<const NString*> row;
    // Rows are stored last to first and ImportDescriptions reads the arrays backwards, so
    // descriptions are applied from the top row down. Within a row this runs from the right column
    // to the left: for rows 0 and 1 with columns 1 and 2, the order is (0,2), (0,1), (1,2), (1,1).
    for (int r = table.GetRowCount() - 1; r >= 0; --r)
    {
        table.GetRow(r, row);
        for (const int c : columns)
        {
            const NString* cell = row[std::size_t(c)];
            // A null, empty or "-" cell adds nothing, so it leaves an existing description of the
            // run as it is.
            if (IsBlankCell(cell))
                continue;
            (void)names.Add(*row[0]);
            (void)categories.Add(*header[std::size_t(c)]);
            (void)values.Add(*cell);
        }
    }
    // A table without a single usable cell counts as a failure, and ImportDescriptions then
    // returns false.
    return values.GetCount() > 0;
}

ImportCategoryAsker InstallImportCategoryAsker(ImportCategoryAsker asker)
{
    // The previous asker is handed back so that the caller can reinstall it later.
    const ImportCategoryAsker previous = s_categoryAsker;
    s_categoryAsker = asker;
    return previous;
}

bool ImportAnnotations(NCmd& command, const NFilePath& path, const NDynamicArray<Gel*>& sheetGels,
                       const NDynamicArray<Gel*>& selected, std::vector<AnnotationLabel*>& imported)
{
    imported.clear();
    const NString& title = NameOf(command);
    TableFileReader table;
    table.SetTitle(title);
    if (!table.ReadFile(path, false))
        return false;
    // The records are read from the table's rows as each MS-Run takes them: none is kept.
    LabelTableRows labels(table);
    (void)labels.Read();
    const NStringArray& names = labels.GetNames();

    // One name matching one run of the sheet is enough to distribute the records by name. If none
    // matches, the names are disregarded as targets and the records are offered to each selected
    // run.
    bool namesSheet = false;
    for (int n = 0; n < names.GetCount() && !namesSheet; ++n)
        for (int g = 0; g < sheetGels.GetCount() && !namesSheet; ++g)
            namesSheet = TableNamesRun(*names[n], sheetGels[g]->GetId().GetPath());

    // Asked before the first import, so cancelling here leaves the MS-Runs unchanged.
    if (!DefineMissingCategories(labels.GetCategoriesInUse()))
        return false;

    // One creator serves the imports into all runs of this command.
    AnnotationsUndoCreator undo(&command);
    NStringArray failed;
    bool allImported = true;
    if (namesSheet)
    {
        std::size_t given = 0;
        // One flag per name, in the order of names; the vector is reused and fully rewritten for
        // each run.
        std::vector<char> goes(std::size_t(names.GetCount()));
        for (int g = 0; g < sheetGels.GetCount(); ++g)
        {
            Gel& gel = *sheetGels[g];
            const NFilePath& runPath = gel.GetId().GetPath();
            // Whether the records of each name go to this MS-Run, judged once per name.
            std::size_t own = 0;
            for (int n = 0; n < names.GetCount(); ++n)
            {
                goes[std::size_t(n)] = RecordGoesToRun(*names[n], runPath) ? 1 : 0;
                // Adds up the records behind the accepted names. A run with a sum of 0 is skipped
                // and never reaches Import.
                own += goes[std::size_t(n)] != 0 ? labels.GetRecordCount(n) : 0;
            }
            if (own == 0)
                continue;
            given += own;
            // The &= operator does not short-circuit, so the remaining runs are still imported
            // after one of them reports a failure.
            allImported &=
                labels.Import(gel, title, NStringArray(), &goes, failed, imported, &undo);
        }
        if (given < labels.GetRecordCount())
            Tell(NMessageKind::Error, command,
                 "Some MS-Runs can not be found. Some labels can not be imported.");
    }
    else
    {
        for (int g = 0; g < selected.GetCount(); ++g)
            allImported &=
                labels.Import(*selected[g], title, names, nullptr, failed, imported, &undo);
    }
    // A partial import is reported but still returns true, as the labels that did go in remain.
    if (!allImported)
    {
        std::string text = "Some labels already exist or were not imported for the following "
                           "categories:\n";
        for (const NString* name : failed)
            text += " - " + std::string(name->GetText(), std::size_t(name->GetLength())) + "\n";
        Tell(NMessageKind::Error, command, text);
    }
    return true;
}

bool CreatePeaksOfImportedLabels(NCmd& command, Sheet* sheet,
                                 const std::vector<AnnotationLabel*>& imported)
{
    std::unordered_set<const Annotation*> handled;
    std::vector<Gel*> gels;
    std::vector<NDynamicArray<BaseSpot*>> newPeaks;
    int linked = 0;
    for (auto it = imported.rbegin(); it != imported.rend(); ++it)
    {
        Annotation& annotation = (*it)->GetAnnotation();
        // Several labels can share an annotation, which gets one peak at most; one already linked
        // to a peak keeps it and is not counted in linked.
        if (!handled.insert(&annotation).second || annotation.GetLinkedPeak() != nullptr)
            continue;
        Gel* gel = annotation.GetGel();
        if (gel == nullptr)
            continue;
        std::unique_ptr<Isotope> peak =
            CreatePeakAround(*gel, annotation.GetRect(), kPeakMargin, kPeakMargin);
        if (peak == nullptr)
            continue;
        // After release the unique_ptr no longer deletes the peak. The raw pointer is linked to
        // the annotation and kept in newPeaks until AddSpots receives it below.
        BaseSpot* made = peak.release();
        annotation.LinkToPeak(made);
        ++linked;
        // gels and newPeaks run in parallel: newPeaks[at] holds the peaks for gels[at]. A run not
        // yet listed yields at == gels.size(), which is exactly the slot the two appends create.
        const std::size_t at = std::size_t(std::find(gels.begin(), gels.end(), gel) - gels.begin());
        if (at == gels.size())
        {
            gels.push_back(gel);
            newPeaks.emplace_back();
        }
        newPeaks[at].Add(made);
    }
    // No peak made: the command failed, which stops a running script.
    if (linked == 0)
        return false;
    // Peaks are handed over in one call per run, and before matching, which pairs them through
    // their annotations.
    for (std::size_t g = 0; g < gels.size(); ++g)
        (void)gels[g]->AddSpots(nullptr, newPeaks[g], true, true);
    Tell(NMessageKind::Information, command,
         std::to_string(imported.size()) + " labels were imported.");
    // A match needs two peaks, so with only one the question is not asked. From here on each exit
    // returns true, because the peaks already exist.
    if (linked < 2)
        return true;
    MatchSetTables* tables = sheet != nullptr ? MatchSetTablesOfSheet(*sheet) : nullptr;
    if (tables == nullptr)
        return true;
    BasePairTable& table = tables->GetTable();
    (void)table.UpdateAllMatches(true);
    // Asked also while a script runs.
    if (!AskQuestion(nullptr, QuestionKey::NoKey, NameOf(command),
                     NStr("Do you want to create match between annotations ?"), NString(),
                     NString(), true, NStr("Yes"), NStr("No"), false, false))
        return true;
    // Receives the full list, including labels whose annotation had a peak beforehand; those can
    // be paired too.
    PairEqualLabels(table, imported);
    return true;
}

bool ImportDescriptions(NCmd& command, const NFilePath& path, const NDynamicArray<Gel*>& selected)
{
    TableFileReader table;
    table.SetTitle(NameOf(command));
    if (!table.ReadFile(path, false))
        return false;
    NStringArray names;
    NStringArray categories;
    NStringArray values;
    if (!ReadDescriptionTable(table, names, categories, values))
        return false;
    std::vector<Gel*> met;
    // Walks backwards to undo the reversed row order of ReadDescriptionTable, so that a lower row
    // is applied after a higher one.
    for (int t = names.GetCount() - 1; t >= 0; --t)
    {
        Gel* gel = nullptr;
        // The first matching run in selection order takes the description; a second run of the
        // same name gets nothing from it.
        for (int g = 0; g < selected.GetCount() && gel == nullptr; ++g)
            if (DescriptionGoesToRun(*names[t], selected[g]->GetId().GetPath()))
                gel = selected[g];
        if (gel == nullptr)
            continue;
        // Undo is recorded once per run, before its first change. Recording again for a later row
        // would capture a state that is already partly changed.
        if (std::find(met.begin(), met.end(), gel) == met.end())
        {
            met.push_back(gel);
            GelPropertyUndo::Record(*gel, &command);
        }
        (void)gel->SetProperty(*categories[t], *values[t]);
    }
    // Reached also when no row matched a selected run; false is left for an unreadable file or a
    // table without descriptions.
    return true;
}

DescriptionChoices InstallDescriptionChoices(const DescriptionChoices& choices)
{
    // The hooks are exchanged as one set, and the former set is returned for reinstalling.
    const DescriptionChoices previous = s_choices;
    s_choices = choices;
    return previous;
}

bool DescriptionTextNotEmpty(const NBaseString& text)
{
    // Serves both as the check passed to the text dialog and as the test for a script's text, so
    // the two routes accept the same input. Blanks count as text.
    return text.GetLength() > 0;
}

bool AddDescriptionCommand(NCmd& command, CommandContext& context)
{
    const NDynamicArray<Gel*>& gels = context.GetSelectedGels();
    if (gels.GetCount() == 0)
    {
        Tell(NMessageKind::Information, command, "No MS-Run selected");
        return true;
    }
    NCommandManager& commands = NCommandManager::Instance();
    const std::unique_ptr<NParameterList> list = DescriptionParam::Get().NewList();
    NString name;
    NString text;
    // With script parameters no dialog opens, and an empty category or text ends the command
    // without a change.
    if (commands.GetScriptParameters(*list))
    {
        name = list->GetAt(0)->GetString();
        text = list->GetAt(1)->GetString();
        if (name.IsEmpty() || !DescriptionTextNotEmpty(text))
            return true;
        RememberedDescriptionCategory() = name;
    }
    else
    {
        if (!s_choices.chooseCategory(name))
            return true;
        // Proposes an existing text: the selected runs are searched from the last to the first
        // until one has a non-empty value for this category.
        for (int g = gels.GetCount() - 1; g >= 0 && text.IsEmpty(); --g)
            if (const NString* value = gels[g]->GetProperties().FindValue(name))
                text = *value;
        RememberedDescriptionCategory() = name;
        const std::string message = "Enter the text for description '" +
                                    std::string(name.GetText(), std::size_t(name.GetLength())) +
                                    "'.";
        if (!AskDescriptionText(NameOf(command), NStr(message.c_str()), text,
                                DescriptionTextNotEmpty))
            return true;
        // Recorded only once both dialogs were accepted, so a cancelled command leaves no
        // parameters behind.
        list->GetAt(0)->SetString(name);
        list->GetAt(1)->SetString(text);
        commands.RecordParameters(*list);
    }
    for (int g = gels.GetCount() - 1; g >= 0; --g)
    {
        // The undo record has to come before SetProperty, while the run still has its old value.
        GelPropertyUndo::Record(*gels[g], &command);
        (void)gels[g]->SetProperty(name, text);
    }
    return true;
}

bool DeleteDescriptionCommand(NCmd& command, CommandContext& context)
{
    const NDynamicArray<Gel*>& gels = context.GetSelectedGels();
    NCommandManager& commands = NCommandManager::Instance();
    const std::unique_ptr<NParameterList> list = SetCategoriesParam::Get().NewList();
    NStringArray names;
    if (commands.GetScriptParameters(*list))
    {
        // If the first parameter is not a list, names stays empty and the command ends below
        // without touching a run.
        if (auto* values = dynamic_cast<NParameterList*>(list->GetAt(0)))
            values->GetStrings(names);
    }
    else
    {
        if (!s_choices.chooseToDelete(NameOf(command), gels, names))
            return true;
        if (auto* values = dynamic_cast<NParameterList*>(list->GetAt(0)))
            values->SetStrings(names);
        // An empty choice that was accepted is recorded as well, ahead of the check that ends the
        // command.
        commands.RecordParameters(*list);
    }
    if (names.GetCount() == 0)
        return true;
    for (int g = gels.GetCount() - 1; g >= 0; --g)
    {
        // One record per run covers the removal of all the names that follow.
        GelPropertyUndo::Record(*gels[g], &command);
        for (const NString* name : names)
            (void)gels[g]->RemoveProperty(*name);
    }
    return true;
}

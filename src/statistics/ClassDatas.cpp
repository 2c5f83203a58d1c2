/*
 * Builds the table of a class analysis, in which each row holds one GroupData per class with the
 * values of that class's MS-Runs. SetClasses puts the MS-Runs of all classes into one flat list
 * and notes where each class starts; BuildFromClasses and BuildFromValues then fill the rows to
 * match that layout. Both clear the old rows first and go back to value type 0, after which
 * SetValueType switches the whole table. Each row gets a pointer to this object, so the object
 * must stay alive and in place while its rows are used.
 */
#include "statistics/ClassDatas.h"

#include "base/QBusyState.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/GelObjects.h"
#include "project/NClass.h"
#include "project/NPopulationLeaf.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "statistics/ClassData.h"
#include "statistics/GroupData.h"
#include "statistics/GroupDatas.h"

ClassDatas::ClassDatas() = default;

ClassDatas::~ClassDatas() = default;

void ClassDatas::Build(Sheet* sheet, const StatisticSettings& settings, bool ratio)
{
    GroupsManager manager;
    manager.Init(sheet);
    std::vector<ClassInput> classes;
    auto* analysis = sheet != nullptr ? static_cast<AnalysisSetSheet*>(
                                            sheet->RuntimeCast(AnalysisSetSheet::s_runtimeInfo))
                                      : nullptr;
    // Ratio values are analysed over the sheet as a whole, so its classes are not read and the
    // single class below is used.
    if (analysis != nullptr && !ratio)
        for (NClass* cls : analysis->GetClasses())
        {
            ClassInput& input = classes.emplace_back();
            input.name = cls->GetName();
            input.colour = cls->GetColour(analysis);
            // The class's own MS-Runs and those of its sub-classes, each data file once.
            std::vector<NClass::ClassGel*> entries;
            cls->CollectUniqueGels(entries, true);
            for (const NClass::ClassGel* entry : entries)
                if (Gel* gel =
                        entry->GetLeaf() != nullptr ? entry->GetLeaf()->GetOpenGel() : nullptr)
                    (void)input.gels.Add(gel);
        }
    // Reached for a plain sheet, for ratio values and for an analysis set without classes. With a
    // null sheet the one class stays unnamed and without MS-Runs, so there is still a class to
    // build on.
    if (classes.empty())
    {
        ClassInput& all = classes.emplace_back();
        if (sheet != nullptr)
        {
            sheet->GetAllGels(all.gels);
            all.name = sheet->GetTitle();
        }
    }
    BuildFromClasses(manager, classes, settings, ratio);
}

// The MS-Run list and the class starts stay as they are here; SetClasses resets those two itself.
void ClassDatas::Clear()
{
    m_rows.clear();
    m_classNames.clear();
    m_classColours.clear();
}

// Appends to the class names and colours without emptying them, so Clear must run first or the old
// classes would stay in front of the new ones.
void ClassDatas::SetClasses(const std::vector<ClassInput>& classes, bool ratio, bool knownOnly,
                            std::vector<std::vector<int>>& groups)
{
    m_gels.SetCount(0);
    m_classStarts.clear();
    groups.clear();
    std::vector<ClassInput> merged;
    // A single class needs no merging and keeps its own colour even with ratio. Classes of 3 and 2
    // MS-Runs become one class of 5, in class order.
    if (ratio && classes.size() > 1)
    {
        ClassInput one;
        one.name = classes.front().name;
        for (const ClassInput& input : classes)
            one.gels.Append(input.gels);
        merged.push_back(std::move(one));
    }
    const std::vector<ClassInput>& used = merged.empty() ? classes : merged;
    for (const ClassInput& input : used)
    {
        m_classNames.push_back(input.name);
        m_classColours.push_back(merged.empty() ? input.colour : QColor());
        // Taken before the class's MS-Runs are added: classes with 3 and 2 kept MS-Runs start at 0
        // and 3. A class that keeps none starts where the next one does.
        m_classStarts.push_back(m_gels.GetCount());
        std::vector<int> indexes;
        if (knownOnly)
            GetGroupIndexes(m_manager, input.gels, indexes);
        else
            for (int i = 0; i < input.gels.GetCount(); ++i)
                indexes.push_back(i);
        // Added even when no MS-Run of the class is kept, so that groups has one entry per class,
        // in step with the class starts.
        groups.emplace_back();
        // An MS-Run the match set does not know has no values: it is left out of the list.
        for (int i = 0; i < input.gels.GetCount(); ++i)
            if (indexes[std::size_t(i)] >= 0)
            {
                m_gels.Add(input.gels[i]);
                groups.back().push_back(indexes[std::size_t(i)]);
            }
    }
}

void ClassDatas::BuildFromClasses(const GroupsManager& manager,
                                  const std::vector<ClassInput>& classes,
                                  const StatisticSettings& settings, bool ratio)
{
    QBusyState busy;
    Clear();
    m_settings = settings;
    m_manager = manager;
    m_ratio = ratio;
    std::vector<std::vector<int>> groups;
    SetClasses(classes, ratio, true, groups);
    m_allValues = true;
    m_valueType = 0;
    for (int match : manager.GetGroups())
    {
        std::vector<std::unique_ptr<GroupData>> perClass;
        for (const std::vector<int>& classGroups : groups)
        {
            // The values follow the order of classGroups, which is the order of the class's
            // MS-Runs in the flat list; position i in a class is therefore MS-Run start + i.
            std::vector<float> values;
            manager.GetValues(match, classGroups, values);
            perClass.push_back(std::make_unique<GroupData>(nullptr, match, ratio, std::move(values),
                                                           settings, -1));
        }
        m_rows.push_back(std::make_unique<ClassData>(this, match, ratio, std::move(perClass)));
    }
}

void ClassDatas::BuildFromValues(const std::vector<ClassInput>& classes,
                                 const std::vector<std::vector<std::vector<float>>>& rows,
                                 const StatisticSettings& settings, bool ratio)
{
    Clear();
    m_settings = settings;
    m_manager = GroupsManager();
    m_ratio = false;
    std::vector<std::vector<int>> groups;
    // Merging is off even for ratio values because rows[r][c] is addressed by the classes as
    // given. The manager holds no match set here, so every MS-Run is kept with its own position as
    // index.
    SetClasses(classes, false, false, groups);
    m_ratio = ratio;
    m_allValues = true;
    m_valueType = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        std::vector<std::unique_ptr<GroupData>> perClass;
        for (std::size_t c = 0; c < groups.size(); ++c)
        {
            std::vector<float> values = c < rows[r].size() ? rows[r][c] : std::vector<float>();
            // Forces one value per MS-Run: for a class of 3, a given {5} becomes {5, 0, 0}, and
            // surplus values are cut off.
            values.resize(groups[c].size(), 0.0f);
            perClass.push_back(std::make_unique<GroupData>(nullptr, int(r), ratio,
                                                           std::move(values), settings, -1));
        }
        m_rows.push_back(std::make_unique<ClassData>(this, int(r), ratio, std::move(perClass)));
    }
}

bool ClassDatas::SetValueType(int type)
{
    // Done before the comparison, so type 7 counts as unchanged when type 0 is already shown.
    if (type < 0 || type > 4)
        type = 0;
    if (type == m_valueType)
        return false;
    m_valueType = type;
    for (const auto& row : m_rows)
        row->SetValueType(type);
    // Set after the rows are switched, so IsAllValuesMode still gives the old mode while the loop
    // runs, whereas GetValueType already gives the new type.
    m_allValues = type == 0;
    return true;
}

int ClassDatas::GetClassEnd(int c) const
{
    return c + 1 < GetClassCount() ? m_classStarts[std::size_t(c + 1)] : m_gels.GetCount();
}

void ClassDatas::GetClassMSRuns(int c, NDynamicArray<Gel*>& out) const
{
    out.SetCount(0);
    for (int i = GetClassStart(c); i < GetClassEnd(c); ++i)
        out.Add(m_gels[i]);
}

void ClassDatas::SelectObjects(const std::vector<int>& rows, GelObjects& selection) const
{
    std::vector<std::pair<int, int>> rowMatches;
    // Row numbers outside the table are skipped; each of the others is paired with the match it
    // stands for.
    for (int row : rows)
        if (row >= 0 && row < GetRowCount())
            rowMatches.emplace_back(row, GetRow(row).GetRowMatch());
    SelectMatchedPeaksOfRows(m_manager, m_gels, rowMatches, selection);
}

/*
 * Keeps named column sets per report type and named statistics settings per kind, and moves them
 * between memory, the preferences XML and command scripts. Each store is one NamedTemplates
 * object, picked by using the type or kind as an array index. File-local helpers turn a column or
 * a settings value into a parameter element and back; the XML methods and the script functions
 * share them, so both depend on the same item positions. Applying a template first asks the
 * command manager for replayed parameters, then falls back to a built-in set or a stored entry and
 * records what was chosen.
 */
#include "prefs/PreferenceTemplates.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NStringArray.h"
#include "base/ReportAssertion.h"
#include "command/NCommandManager.h"
#include "prefs/PreferenceSchemas.h"

#include <strings.h>

namespace
{
// Reset() fills the template of this name, ListNames() can leave it out, and a recorded statistics
// choice carries it as its element name.
constexpr char kCurrent[] = "Current";
constexpr char kDefault[] = "Default";
constexpr int kMsRunReportType = 1;
/// The built-in names of the MS-Run report, in the order the name lists offer them.
constexpr const char* kMsRunBuiltIns[] = {"Properties", "Files", "Descriptions"};

// "Report", "Columns", "Column": items of the schemas, in order.
constexpr int kNameItem = 0;
// Item 1 holds the repeated children in "Report" as well as in "Columns", so applying this index
// twice leads from a report to its templates and from a template to its columns.
constexpr int kElementsItem = 1;
constexpr int kTagItem = 0;
constexpr int kLabelItem = 1;
constexpr int kVisibleItem = 2;
constexpr int kIdItem = 3;
// "Statistic".
constexpr int kLocationItem = 1;
constexpr int kLocationPercentageItem = 2;
constexpr int kDispersionItem = 3;
constexpr int kDispersionPercentageItem = 4;
constexpr int kRatioItem = 5;
constexpr int kClass1Item = 6;
constexpr int kClass2Item = 7;
// Script lists: the window, then the choice.
constexpr int kScriptChoiceItem = 1;

bool Is(const NBaseString& name, const char* text)
{
    return name.IsEqual(NStr(text));
}

// The length test comes first because strncasecmp looks at no more than 7 characters: "CURRENT"
// matches, while "Currently" has 9 characters and is turned down although its first 7 agree.
bool IsCurrentIgnoringCase(const NBaseString& name)
{
    return name.GetLength() == int(sizeof(kCurrent) - 1) &&
           strncasecmp(name.GetText(), kCurrent, sizeof(kCurrent) - 1) == 0;
}

// The property a column stands for is not written; ReadColumn() finds it again from the tag, so
// the tag has to be the column's name and not its caption.
void WriteColumn(const NColumn& column, NParameter& element)
{
    element.GetAt(kTagItem)->SetString(column.name);
    element.GetAt(kLabelItem)->SetString(column.caption);
    element.GetAt(kVisibleItem)->SetInt(column.visible ? 1 : 0);
    element.GetAt(kIdItem)->SetString(column.identifier);
}

// Rebuilds a column from the items WriteColumn() fills. The tag serves twice, as the key for the
// property lookup and as the column's name, and a nonzero "Visible" counts as true.
NColumn ReadColumn(NParameter& element)
{
    const NString name = element.GetAt(kTagItem)->GetString();
    return NColumn(FindPropertyByName(name), element.GetAt(kVisibleItem)->GetInt() != 0,
                   element.GetAt(kLabelItem)->GetString(), name,
                   element.GetAt(kIdItem)->GetString());
}

// Clears first, so the result holds one column per element in element order, and an empty list
// gives an empty array.
void ReadColumns(NParameter& elements, NColumnArray& columns)
{
    columns.clear();
    for (int i = 0; i < elements.GetCount(); ++i)
        columns.push_back(ReadColumn(*elements.GetAt(i)));
}

// The first five items are common to both kinds. After them kind 0 stores the ratio and the other
// kind stores the two class names; the items of the other branch are left as the new element has
// them.
void WriteStatistic(const NBaseString& name, const StatisticSettings& settings, int kind,
                    NParameter& element)
{
    element.GetAt(kNameItem)->SetString(name);
    element.GetAt(kLocationItem)->SetInt(settings.location);
    element.GetAt(kLocationPercentageItem)->SetInt(settings.locationPercentage);
    element.GetAt(kDispersionItem)->SetInt(settings.dispersion);
    element.GetAt(kDispersionPercentageItem)->SetInt(settings.dispersionPercentage);
    if (kind == 0)
        element.GetAt(kRatioItem)->SetInt(settings.ratioPercentage);
    else
    {
        element.GetAt(kClass1Item)->SetString(settings.class1);
        element.GetAt(kClass2Item)->SetString(settings.class2);
    }
}

// Must branch on kind just as WriteStatistic() does. Fields belonging to the other kind are not
// assigned, so they keep whatever the caller's settings held before the call.
void ReadStatistic(NParameter& element, int kind, StatisticSettings& settings)
{
    settings.location = element.GetAt(kLocationItem)->GetInt();
    settings.locationPercentage = element.GetAt(kLocationPercentageItem)->GetInt();
    settings.dispersion = element.GetAt(kDispersionItem)->GetInt();
    settings.dispersionPercentage = element.GetAt(kDispersionPercentageItem)->GetInt();
    if (kind == 0)
        settings.ratioPercentage = element.GetAt(kRatioItem)->GetInt();
    else
    {
        settings.class1 = element.GetAt(kClass1Item)->GetString();
        settings.class2 = element.GetAt(kClass2Item)->GetString();
    }
}

/// The index of the last unused element whose "Name" is name; -1 when none.
int FindLastNamed(NParameter& elements, const NBaseString& name, const std::vector<bool>& used)
{
    // Scanning from the end makes the last of several elements with the same name win. With names
    // A, B, A and none used, looking for A gives 2, and element 0 is then not read at all. The
    // caller marks the result as used, and the flags need one entry per element.
    for (int i = elements.GetCount() - 1; i >= 0; --i)
        if (!used[std::size_t(i)] && elements.GetAt(i)->GetAt(kNameItem)->GetString().IsEqual(name))
            return i;
    return -1;
}
} // namespace

// A linear search that returns the first match. One match is all there can be, since Set() is the
// one place that adds entries and it replaces the value of a name already present.
template <class T> int NamedTemplates<T>::Find(const NBaseString& name) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name.IsEqual(name))
            return int(i);
    return -1;
}

// The pointer leads into the entry vector, so a later Set() or Remove() can invalidate it. Copy
// the value before changing the templates, as the Apply methods do.
template <class T> const T* NamedTemplates<T>::Get(const NBaseString& name) const
{
    const int index = Find(name);
    return index < 0 ? nullptr : &m_entries[std::size_t(index)].value;
}

// Replacing keeps the entry's position, so storing "Current" again does not move it in the name
// lists or in the written file.
template <class T> void NamedTemplates<T>::Set(const NBaseString& name, const T& value)
{
    const int index = Find(name);
    if (index >= 0)
        m_entries[std::size_t(index)].value = value;
    else
        m_entries.push_back(Entry{NString(name), value});
}

// The filter compares case-sensitively: with withoutCurrent set, "Current" is dropped but an entry
// named "current" would still be listed.
template <class T>
void NamedTemplates<T>::ListNames(NStringArray& names, bool withoutCurrent) const
{
    names.DeleteAll();
    for (const Entry& entry : m_entries)
        if (!withoutCurrent || !Is(entry.name, kCurrent))
            names.Add(entry.name);
}

// Later entries move up by one and keep their order; an unknown name is ignored.
template <class T> void NamedTemplates<T>::Remove(const NBaseString& name)
{
    const int index = Find(name);
    if (index >= 0)
        m_entries.erase(m_entries.begin() + index);
}

// The member functions are defined in this source file and not in the header, so other files can
// link only against the value types instantiated here. A third value type needs a line of its own.
template class NamedTemplates<NColumnArray>;
template class NamedTemplates<StatisticSettings>;

// The order is the numbering: position 1 has to be the MS-Run report and position 6 the DIGE one,
// to agree with kMsRunReportType and kDigeReportType. The names are also the keys by which
// ReadReports() and ReadStatistics() find their elements, so a renamed entry no longer picks up
// what was saved under its old name.
PreferenceTemplates::PreferenceTemplates()
    : m_reports{ReportPreferences("Peaks Report"),     ReportPreferences("MS-Run Report"),
                ReportPreferences("Flying"),           ReportPreferences("Annotation Report"),
                ReportPreferences("Groups Report"),    ReportPreferences("Classes Report"),
                ReportPreferences("DIGE Peaks Report"), ReportPreferences("Isotope Report")},
      m_statistics{StatisticsPreferencesForType("Groups Statistics"),
                   StatisticsPreferencesForType("Classes Statistics")}
{
}

void PreferenceTemplates::Reset()
{
    for (int type = 0; type < kReportTypeCount; ++type)
    {
        // GetDefaultReportColumns() treats this type as an error, so it has to be skipped before
        // the call; its "Current" template, if there is one, stays as it is.
        if (type == kDigeReportType)
            continue;
        NColumnArray columns;
        GetDefaultReportColumns(type, NStr(kDefault), columns);
        StoreReportColumnsTemplate(type, NStr(kCurrent), columns);
    }
    for (int kind = 0; kind < kStatisticsKindCount; ++kind)
        StoreStatisticsTemplate(kind, NStr(kCurrent), StatisticSettings());
}

// Sources are tried in a fixed order: replayed script columns, the built-in set, then the stored
// template. Because the built-in test comes before the lookup, a template stored under a built-in
// name is not reached from here.
bool PreferenceTemplates::ApplyReportColumnsTemplate(int type, const NBaseString& name,
                                                     NColumnArray& columns)
{
    const std::unique_ptr<NParameterList> list = ReportScriptParam::Instance().NewList();
    // The same list serves both directions: it receives the replayed parameters and, if they bring
    // no columns, is filled with the template's columns for recording.
    NCommandManager& manager = NCommandManager::Instance();
    // A script command that names a window but lists no columns leaves the template's.
    if (manager.GetScriptParameters(*list))
    {
        NColumnArray scripted;
        GetColumnsFromScriptParameters(*list, scripted);
        if (!scripted.empty())
        {
            // Replayed columns are returned as they are, without checking type or name and without
            // being recorded again.
            columns = scripted;
            return true;
        }
    }
    if (IsDefaultColumnsTemplateName(type, name))
        GetDefaultReportColumns(type, name, columns);
    else
    {
        ReportPreferences* templates = GetReportPreferences(type);
        const NColumnArray* stored = templates != nullptr ? templates->Get(name) : nullptr;
        // Leaving here keeps the caller's columns unchanged and records nothing.
        if (stored == nullptr)
            return false;
        columns = *stored;
    }
    // StoreColumnsInScriptParameters() appends, which gives no duplicates because this point is
    // reached only with no "Column" elements in the list. Recording comes before
    // SyncDataColumns(), so the list is filled from the columns as the template gave them.
    StoreColumnsInScriptParameters(columns, *list);
    manager.RecordParameters(*list);
    if (ReportColumnDefaults* defaults = ReportColumnDefaults::Get())
        defaults->SyncDataColumns(type, columns);
    return true;
}

void PreferenceTemplates::StoreReportColumnsTemplate(int type, const NBaseString& name,
                                                     const NColumnArray& columns)
{
    if (ReportPreferences* templates = GetReportPreferences(type))
        templates->Set(name, columns);
}

void PreferenceTemplates::ListColumnsTemplateNames(int type, bool withoutCurrent,
                                                   bool withBuiltIns, NStringArray& names,
                                                   int* count) const
{
    const int before = names.GetCount();
    if (type >= 0 && type < kReportTypeCount)
    {
        m_reports[std::size_t(type)].ListNames(names, withoutCurrent);
        // Inserting at 0, 1 and 2 puts the built-ins ahead of the stored names in their array
        // order: a stored "Mine" ends up fourth, after "Properties", "Files" and "Descriptions".
        // The bound 3 must match the size of kMsRunBuiltIns.
        if (withBuiltIns && type == kMsRunReportType)
            for (int i = 0; i < 3; ++i)
                names.InsertAt(i, new NString(kMsRunBuiltIns[i]));
        else if (withBuiltIns)
            names.InsertAt(0, new NString(kDefault));
    }
    if (count != nullptr)
        *count = names.GetCount() - before;
}

void PreferenceTemplates::RemoveColumnsTemplate(int type, const NBaseString& name)
{
    if (type < 0 || type >= kReportTypeCount)
        ReportAssertion("type >= 0 && type < kReportTypeCount", __FILE__, __DATE__, __LINE__);
    m_reports[std::size_t(type)].Remove(name);
}

// The answer depends on the type: "Files" is built in for type 1 but an ordinary template name for
// type 0, while "Default" is built in everywhere. For type 1 the test accepts more names than the
// lists offer, namely "Calibration" and "Default".
bool PreferenceTemplates::IsDefaultColumnsTemplateName(int type, const NBaseString& name)
{
    if (type == kMsRunReportType)
        for (const char* builtIn : {"Properties", "Descriptions", "Files", "Calibration", kDefault})
            if (Is(name, builtIn))
                return true;
    return Is(name, kDefault);
}

bool PreferenceTemplates::IsReservedColumnsTemplateName(int type, const NBaseString& name)
{
    return IsDefaultColumnsTemplateName(type, name) || IsCurrentIgnoringCase(name);
}

void PreferenceTemplates::GetDefaultReportColumns(int type, const NBaseString& name,
                                                  NColumnArray& out)
{
    if (type < 0 || type >= kReportTypeCount || type == kDigeReportType)
        ReportAssertion("Unknown report type", __FILE__, __DATE__, __LINE__);
    // Cleared before the lookup, so a caller gets an empty set and not its old columns when no
    // defaults object is installed.
    out.clear();
    if (ReportColumnDefaults* defaults = ReportColumnDefaults::Get())
        defaults->GetDefaultColumns(type, name, out);
}

ReportPreferences* PreferenceTemplates::GetReportPreferences(int type)
{
    if (type < 0 || type >= kReportTypeCount)
        return nullptr;
    return &m_reports[std::size_t(type)];
}

StatisticsPreferencesForType* PreferenceTemplates::GetStatisticsForType(int kind)
{
    if (kind < 0 || kind >= kStatisticsKindCount)
        return nullptr;
    return &m_statistics[std::size_t(kind)];
}

// Works like ApplyReportColumnsTemplate(), except that a replayed choice is taken without an
// emptiness test: the script list holds a single "Statistic" element, not a repeated one.
bool PreferenceTemplates::ApplyStatisticsTemplate(int kind, const NBaseString& name,
                                                  StatisticSettings& settings)
{
    const std::unique_ptr<NParameterList> list =
        StatisticsPreferencesScriptParam::Instance().NewList();
    NCommandManager& manager = NCommandManager::Instance();
    if (manager.GetScriptParameters(*list))
    {
        // The caller's settings are updated in place, so the fields that this kind does not read
        // keep their earlier values.
        GetStatisticsFromScriptParameters(*list, settings, kind);
        return true;
    }
    if (IsDefaultStatisticsTemplateName(kind, name))
        settings = StatisticSettings();
    else
    {
        StatisticsPreferencesForType* templates = GetStatisticsForType(kind);
        const StatisticSettings* stored = templates != nullptr ? templates->Get(name) : nullptr;
        if (stored == nullptr)
            return false;
        settings = *stored;
    }
    StoreStatisticsInScriptParameters(settings, *list, kind);
    manager.RecordParameters(*list);
    return true;
}

void PreferenceTemplates::StoreStatisticsTemplate(int kind, const NBaseString& name,
                                                  const StatisticSettings& settings)
{
    if (StatisticsPreferencesForType* templates = GetStatisticsForType(kind))
        templates->Set(name, settings);
}

void PreferenceTemplates::ListStatisticsTemplateNames(int kind, bool withoutCurrent,
                                                      bool withBuiltIns, NStringArray& names,
                                                      int* count) const
{
    int added = 0;
    if (kind >= 0 && kind < kStatisticsKindCount)
    {
        m_statistics[std::size_t(kind)].ListNames(names, withoutCurrent);
        if (withBuiltIns)
        {
            names.InsertAt(0, new NString(kDefault));
            added = 1;
        }
    }
    if (count != nullptr)
        *count = added;
}

void PreferenceTemplates::RemoveStatisticsTemplate(int kind, const NBaseString& name)
{
    if (kind < 0 || kind >= kStatisticsKindCount)
        ReportAssertion("kind >= 0 && kind < kStatisticsKindCount", __FILE__, __DATE__, __LINE__);
    m_statistics[std::size_t(kind)].Remove(name);
}

bool PreferenceTemplates::IsDefaultStatisticsTemplateName(int, const NBaseString& name)
{
    return Is(name, kDefault);
}

bool PreferenceTemplates::IsReservedStatisticsTemplateName(int kind, const NBaseString& name)
{
    return IsDefaultStatisticsTemplateName(kind, name) || IsCurrentIgnoringCase(name);
}

// Builds the whole tree in memory and hands it to the writer in one call. A type without templates
// still gets a "Report" element with its name and no "Columns" children.
void PreferenceTemplates::WriteReports(NOutputXML& writer) const
{
    const std::unique_ptr<NParameterList> list = ReportsParam::Instance().NewList();
    NParameter& reports = *list->GetAt(0);
    for (const ReportPreferences& type : m_reports)
    {
        NParameter& report = *reports.AddNew();
        report.GetAt(kNameItem)->SetString(type.GetName());
        for (const ColumnsPreferences& entry : type.GetEntries())
        {
            NParameter& columns = *report.GetAt(kElementsItem)->AddNew();
            columns.GetAt(kNameItem)->SetString(entry.name);
            for (const NColumn& column : entry.value)
                WriteColumn(column, *columns.GetAt(kElementsItem)->AddNew());
        }
    }
    writer.WriteParameters(*list);
}

// Merges the file into the templates already held: a name in the file replaces the template of
// that name, and the others stay. The list is read completely before the first Set(), so a failed
// read changes nothing.
bool PreferenceTemplates::ReadReports(NInputXML& reader)
{
    const std::unique_ptr<NParameterList> list = ReportsParam::Instance().NewList();
    if (!reader.ReadParameters(*list))
        return false;
    NParameter& reports = *list->GetAt(0);
    std::vector<bool> used(std::size_t(reports.GetCount()), false);
    for (ReportPreferences& type : m_reports)
    {
        const int index = FindLastNamed(reports, type.GetName(), used);
        // A type without an element in the file keeps its templates. Elements whose name belongs
        // to no type are passed over.
        if (index < 0)
            continue;
        used[std::size_t(index)] = true;
        NParameter& templates = *reports.GetAt(index)->GetAt(kElementsItem);
        for (int i = 0; i < templates.GetCount(); ++i)
        {
            NParameter& columns = *templates.GetAt(i);
            NColumnArray read;
            ReadColumns(*columns.GetAt(kElementsItem), read);
            // If a report holds two "Columns" elements of the same name, the later one replaces
            // the value of the earlier one.
            type.Set(columns.GetAt(kNameItem)->GetString(), read);
        }
    }
    return true;
}

void PreferenceTemplates::WriteStatistics(NOutputXML& writer) const
{
    const std::unique_ptr<NParameterList> list = StatisticsManagerParam::Instance().NewList();
    NParameter& kinds = *list->GetAt(0);
    // Counts by index because WriteStatistic() needs the kind to choose between the ratio and the
    // class names.
    for (int kind = 0; kind < kStatisticsKindCount; ++kind)
    {
        const StatisticsPreferencesForType& templates = m_statistics[std::size_t(kind)];
        NParameter& element = *kinds.AddNew();
        element.GetAt(kNameItem)->SetString(templates.GetName());
        for (const StatisticsPreferences& entry : templates.GetEntries())
            WriteStatistic(entry.name, entry.value, kind, *element.GetAt(kElementsItem)->AddNew());
    }
    writer.WriteParameters(*list);
}

// Follows the same merging rules as ReadReports(), with the kind's index also deciding which items
// are read.
bool PreferenceTemplates::ReadStatistics(NInputXML& reader)
{
    const std::unique_ptr<NParameterList> list = StatisticsManagerParam::Instance().NewList();
    if (!reader.ReadParameters(*list))
        return false;
    NParameter& kinds = *list->GetAt(0);
    std::vector<bool> used(std::size_t(kinds.GetCount()), false);
    for (int kind = 0; kind < kStatisticsKindCount; ++kind)
    {
        StatisticsPreferencesForType& templates = m_statistics[std::size_t(kind)];
        const int index = FindLastNamed(kinds, templates.GetName(), used);
        if (index < 0)
            continue;
        used[std::size_t(index)] = true;
        NParameter& statistics = *kinds.GetAt(index)->GetAt(kElementsItem);
        for (int i = 0; i < statistics.GetCount(); ++i)
        {
            NParameter& element = *statistics.GetAt(i);
            // Created anew for each element, so the fields that ReadStatistic() skips for this
            // kind hold their defaults and not values from the previous element.
            StatisticSettings settings;
            ReadStatistic(element, kind, settings);
            templates.Set(element.GetAt(kNameItem)->GetString(), settings);
        }
    }
    return true;
}

void GetColumnsFromScriptParameters(NParameter& list, NColumnArray& columns)
{
    ReadColumns(*list.GetAt(kScriptChoiceItem), columns);
}

// Appends to the elements already there, so the list should hold no "Column" elements when this is
// called.
void StoreColumnsInScriptParameters(const NColumnArray& columns, NParameter& list)
{
    for (const NColumn& column : columns)
        WriteColumn(column, *list.GetAt(kScriptChoiceItem)->AddNew());
}

void GetStatisticsFromScriptParameters(NParameter& list, StatisticSettings& settings, int kind)
{
    ReadStatistic(*list.GetAt(kScriptChoiceItem), kind, settings);
}

// The "Statistic" element already exists in the list, so it is overwritten in place and a second
// call does not add another.
void StoreStatisticsInScriptParameters(const StatisticSettings& settings, NParameter& list,
                                       int kind)
{
    WriteStatistic(NStr(kCurrent), settings, kind, *list.GetAt(kScriptChoiceItem));
}

#pragma once

#include "base/NString.h"
#include "prefs/ReportColumnDefaults.h"
#include "prefs/StatisticSettings.h"

#include <array>
#include <vector>

class NInputXML;
class NOutputXML;
class NParameter;
class NStringArray;

/// The named templates of one report type or statistics kind, in insertion order. Names compare
/// whole and case-sensitively.
template <class T> class NamedTemplates
{
public:
    struct Entry
    {
        NString name;
        T value;
    };

    explicit NamedTemplates(const char* typeName) : m_name(typeName) {}

    [[nodiscard]] const NString& GetName() const { return m_name; }
    /// -1 when absent.
    [[nodiscard]] int Find(const NBaseString& name) const;
    /// Null when absent.
    [[nodiscard]] const T* Get(const NBaseString& name) const;
    /// Replaces the value of the template of that name, or appends a new template.
    void Set(const NBaseString& name, const T& value);
    /// Empties names, then the names in order, without "Current" when withoutCurrent.
    void ListNames(NStringArray& names, bool withoutCurrent) const;
    void Remove(const NBaseString& name);
    [[nodiscard]] const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    NString m_name;
    std::vector<Entry> m_entries;
};

/// The column templates of one report type.
using ReportPreferences = NamedTemplates<NColumnArray>;
/// One column template: name and columns.
using ColumnsPreferences = ReportPreferences::Entry;
/// The statistics templates of one statistics kind.
using StatisticsPreferencesForType = NamedTemplates<StatisticSettings>;
/// One statistics template: name and settings.
using StatisticsPreferences = StatisticsPreferencesForType::Entry;

/// The report column templates of the eight report types and the statistics templates of the two
/// statistics kinds, kept in the user preferences. Applying a template records the choice, and
/// while a script replays, the recorded choice is taken instead. User-interface thread only.
class PreferenceTemplates
{
public:
    static constexpr int kReportTypeCount = 8;
    static constexpr int kStatisticsKindCount = 2;
    /// The report type that has no default columns.
    static constexpr int kDigeReportType = 6;

    PreferenceTemplates();

    /// "Current" := the default columns of each type but 6, and the default settings of both
    /// kinds. Other templates stay.
    void Reset();

    // Column templates; type is a report type 0 to 7.
    /// The template's columns (a built-in name gives the type's default set) into columns,
    /// recorded for scripts; a replayed script's recorded columns instead. False, columns
    /// untouched, for an unknown type or template.
    bool ApplyReportColumnsTemplate(int type, const NBaseString& name, NColumnArray& columns);
    /// Stores a copy as the type's template name; nothing for a type out of range.
    void StoreReportColumnsTemplate(int type, const NBaseString& name, const NColumnArray& columns);
    /// The type's names (without "Current" when asked), then the built-ins offered when asked;
    /// count, when not null, is the number of entries gained.
    void ListColumnsTemplateNames(int type, bool withoutCurrent, bool withBuiltIns,
                                  NStringArray& names, int* count) const;
    void RemoveColumnsTemplate(int type, const NBaseString& name);
    [[nodiscard]] static bool IsDefaultColumnsTemplateName(int type, const NBaseString& name);
    /// A built-in name, or "Current" in any letter case.
    [[nodiscard]] static bool IsReservedColumnsTemplateName(int type, const NBaseString& name);
    /// The default set of the type; type 6 or one outside 0 to 7 is an internal error ("Unknown
    /// report type"). Empty until the report tables install their sets.
    static void GetDefaultReportColumns(int type, const NBaseString& name, NColumnArray& out);
    /// Null for a type out of range.
    [[nodiscard]] ReportPreferences* GetReportPreferences(int type);

    // Statistics templates; kind is 0 ("Groups Statistics") or 1 ("Classes Statistics").
    [[nodiscard]] StatisticsPreferencesForType* GetStatisticsForType(int kind);
    bool ApplyStatisticsTemplate(int kind, const NBaseString& name, StatisticSettings& settings);
    void StoreStatisticsTemplate(int kind, const NBaseString& name,
                                 const StatisticSettings& settings);
    void ListStatisticsTemplateNames(int kind, bool withoutCurrent, bool withBuiltIns,
                                     NStringArray& names, int* count) const;
    void RemoveStatisticsTemplate(int kind, const NBaseString& name);
    [[nodiscard]] static bool IsDefaultStatisticsTemplateName(int kind, const NBaseString& name);
    [[nodiscard]] static bool IsReservedStatisticsTemplateName(int kind, const NBaseString& name);

    // The "Reports" and "Statistics" elements of the preferences file.
    void WriteReports(NOutputXML& writer) const;
    /// An absent or empty element succeeds and changes nothing; false when it cannot be read.
    bool ReadReports(NInputXML& reader);
    void WriteStatistics(NOutputXML& writer) const;
    bool ReadStatistics(NInputXML& reader);

private:
    std::array<ReportPreferences, kReportTypeCount> m_reports;
    std::array<StatisticsPreferencesForType, kStatisticsKindCount> m_statistics;
};

// Recorded choices, in lists of ReportScriptParam and StatisticsPreferencesScriptParam.
/// Replaces columns by the list's "Column" elements.
void GetColumnsFromScriptParameters(NParameter& list, NColumnArray& columns);
/// One "Column" element per column.
void StoreColumnsInScriptParameters(const NColumnArray& columns, NParameter& list);
/// The settings take the values of the list's "Statistic" element, as kind reads them.
void GetStatisticsFromScriptParameters(NParameter& list, StatisticSettings& settings, int kind);
/// The settings as a "Statistic" element named "Current".
void StoreStatisticsInScriptParameters(const StatisticSettings& settings, NParameter& list,
                                       int kind);

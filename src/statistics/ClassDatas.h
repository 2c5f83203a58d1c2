#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "base/QColor.h"
#include "match/MatchGroups.h"
#include "prefs/StatisticSettings.h"

#include <memory>
#include <vector>

class ClassData;
class Gel;
class GelObjects;
class Sheet;

/// The class analysis: one ClassData per row of the manager, over classes of MS-Runs. A
/// class's MS-Runs are those its match set knows, so class starts and values agree.
class ClassDatas
{
public:
    /// A class as the sheet gives it.
    struct ClassInput
    {
        NString name;
        QColor colour;
        NDynamicArray<Gel*> gels;
    };

    ClassDatas();
    virtual ~ClassDatas();
    ClassDatas(const ClassDatas&) = delete;
    ClassDatas& operator=(const ClassDatas&) = delete;

    /// A manager initialised on the sheet; the classes of an analysis-set sheet in its order
    /// (each with the open MS-Runs of it and its sub-classes, named and coloured as the sheet
    /// shows it), or with ratio or without classes one class of the sheet's MS-Runs named after
    /// the sheet; then BuildFromClasses.
    void Build(Sheet* sheet, const StatisticSettings& settings, bool ratio);
    /// The rows of manager over the classes (with ratio, the classes' MS-Runs form one class,
    /// named name of the first, colour 0).
    void BuildFromClasses(const GroupsManager& manager, const std::vector<ClassInput>& classes,
                          const StatisticSettings& settings, bool ratio);
    /// Rows of given values: rows[r][c] holds one value per MS-Run of class c; row r stands
    /// for match r.
    void BuildFromValues(const std::vector<ClassInput>& classes,
                         const std::vector<std::vector<std::vector<float>>>& rows,
                         const StatisticSettings& settings, bool ratio);
    /// Types outside 0..4 act as 0; false when unchanged; all-values mode is type 0.
    bool SetValueType(int type);
    void SelectObjects(const std::vector<int>& rows, GelObjects& selection) const;
    /// Deletes the rows, class names and colours.
    void Clear();

    [[nodiscard]] int GetRowCount() const { return int(m_rows.size()); }
    [[nodiscard]] ClassData& GetRow(int row) const { return *m_rows[std::size_t(row)]; }
    [[nodiscard]] int GetClassCount() const { return int(m_classNames.size()); }
    [[nodiscard]] const NString& GetClassName(int c) const { return m_classNames[std::size_t(c)]; }
    [[nodiscard]] const QColor& GetClassColor(int c) const
    {
        return m_classColours[std::size_t(c)];
    }
    [[nodiscard]] int GetClassStart(int c) const { return m_classStarts[std::size_t(c)]; }
    /// The start of the next class, or the MS-Run count for the last.
    [[nodiscard]] int GetClassEnd(int c) const;
    void GetClassMSRuns(int c, NDynamicArray<Gel*>& out) const;
    [[nodiscard]] const NDynamicArray<Gel*>& GetGels() const { return m_gels; }
    [[nodiscard]] bool IsAllValuesMode() const { return m_allValues; }
    [[nodiscard]] int GetValueType() const { return m_valueType; }
    [[nodiscard]] bool IsRatio() const { return m_ratio; }
    [[nodiscard]] const StatisticSettings& GetSettings() const { return m_settings; }
    [[nodiscard]] const GroupsManager& GetManager() const { return m_manager; }

private:
    /// Class names, colours, starts and MS-Runs of the classes, each class's MS-Runs limited
    /// to those with a group index; the group indexes of each class in groups.
    void SetClasses(const std::vector<ClassInput>& classes, bool ratio, bool knownOnly,
                    std::vector<std::vector<int>>& groups);

    bool m_ratio = false;
    StatisticSettings m_settings;
    NDynamicArray<Gel*> m_gels; // not owned
    GroupsManager m_manager;
    std::vector<std::unique_ptr<ClassData>> m_rows;
    std::vector<NString> m_classNames;
    std::vector<QColor> m_classColours;
    std::vector<int> m_classStarts;
    bool m_allValues = true;
    int m_valueType = 0;
};

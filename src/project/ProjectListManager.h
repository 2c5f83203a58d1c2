#pragma once

#include "base/NString.h"

#include <memory>
#include <vector>

class NFilePath;
class NFilePathArray;
class NProjectFile;
class NTime;
class QBaseWindow;
class QTableControl;
class QTableRowModel;

/// The table of project files of a project list dialog, one row per file: name (with "*" when
/// the file needs a conversion), creation and modification times, creator, software, version,
/// comment and, with date groups, the hidden "Modified" age group. User-interface thread only.
class ProjectListManager
{
public:
    static constexpr int kTableId = 1100;
    /// Items of the table's columns.
    static constexpr int kNameItem = 0;
    static constexpr int kCreationItem = 1;
    static constexpr int kUserItem = 3;
    static constexpr int kModifiedItem = 7;

    /// The table replaces control 1100 of owner and follows its size.
    ProjectListManager(QBaseWindow& owner, bool dateGroups);
    ProjectListManager(const ProjectListManager&) = delete;
    ProjectListManager& operator=(const ProjectListManager&) = delete;
    ~ProjectListManager();

    void GetColumnTitles(std::vector<NString>& out) const;
    /// Rebuilds the list from filePaths under a progress: each file whose description has a
    /// name gets a row, in order, and takes the parallel stored path; readPaths (may be null)
    /// receives the paths of the listed files.
    void Fill(const NFilePathArray& storedPaths, const NFilePathArray& filePaths,
              NFilePathArray* readPaths);
    /// Fill with the paths of every project of the workspace, in its order.
    void FillFromWorkspace();
    /// Appends the file when its description has a name; false otherwise.
    bool AddProjectFile(const NFilePath& path);
    /// Appends the row of the file; its record index.
    int AddRow(const NProjectFile& file);
    /// The file whose path equals path exactly; -1 or null when none.
    [[nodiscard]] int IndexOf(const NFilePath& path) const;
    [[nodiscard]] NProjectFile* Find(const NFilePath& path) const;
    /// The selected records in display order; false, after a warning titled with the owner's
    /// title, when none is selected, or several while only one is allowed.
    bool GetSelection(bool several, std::vector<int>& out);
    void FitColumns();
    /// Every cell of the rows added from now on runs callback on a double click.
    void SetDoubleClick(void (*callback)(QTableRowModel& rows, int record, int item))
    {
        m_doubleClick = callback;
    }

    [[nodiscard]] QTableControl& GetTable() const { return *m_table; }
    [[nodiscard]] int GetCount() const { return int(m_files.size()); }
    [[nodiscard]] NProjectFile& GetAt(int index) const { return *m_files[std::size_t(index)]; }

    /// The age group of a file last written at written, seen at now: "Last 24 hours" (order
    /// 0), "Last 7 days" (1), "Last 30 days" (2), else "Year " and the local year of written
    /// (order: the years back from now's + 3).
    static int GetAgeGroup(const NTime& written, const NTime& now, NString& text);

private:
    /// The file's record, not yet shown.
    int AppendRecord(const NProjectFile& file);

    QBaseWindow& m_owner;
    QTableControl* m_table; // the owner's control
    bool m_dateGroups;
    void (*m_doubleClick)(QTableRowModel& rows, int record, int item) = nullptr;
    std::vector<std::unique_ptr<NProjectFile>> m_files;
};

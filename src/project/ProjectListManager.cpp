/*
 * Reads project files and shows each one that has a name as a row of the owner's table. The read
 * files in m_files and the table's records are appended in the same order, so a record index
 * serves as an index into m_files; the dialogs rely on this when they pass selected records to
 * GetAt. Fill empties both, reads all the files, then appends the records and populates the table
 * once. A single later file needs AddProjectFile first and AddRow directly after it, or the two
 * orders drift apart.
 */
#include "project/ProjectListManager.h"

#include "base/MessageBox.h"
#include "base/NFilePathArray.h"
#include "base/NTime.h"
#include "project/NProject.h"
#include "project/NProjectFile.h"
#include "project/NWorkspace.h"
#include "ui/QBaseWindow.h"
#include "ui/QTableControl.h"
#include "ui/ShowProgress.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace
{
constexpr std::int64_t kUnixEpochSeconds = 11644473600; // 1601 to 1970
constexpr std::uint64_t kTicksPerSecond = 10000000;

// Whole seconds since 1601, shifted to the Unix epoch: 116444736000000000 ticks give 11644473600
// seconds, less the epoch 0, which is 1970 in UTC but still 1969 in zones west of it.
int LocalYear(const NTime& time)
{
    // The cast to a signed type comes before the subtraction, so a time before 1970 turns negative
    // instead of wrapping round.
    const std::time_t seconds =
        std::time_t(std::int64_t(time.GetFileTime() / kTicksPerSecond) - kUnixEpochSeconds);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return 1970;
    // tm_year counts from 1900: 124 stands for 2024.
    return local.tm_year + 1900;
}

/// When the project was made: the creation date it keeps; the file's own creation time when
/// that does not read, since every save writes a new file.
std::uint64_t CreationTime(const NProjectFile& file)
{
    NTime created;
    if (created.Parse(file.GetDescription().GetUserInfo().GetCreationDate()))
        return created.GetFileTime();
    return file.GetCreationTime().GetFileTime();
}
} // namespace

ProjectListManager::ProjectListManager(QBaseWindow& owner, bool dateGroups)
    : m_owner(owner), m_table(new QTableControl(&owner, kTableId, true)), m_dateGroups(dateGroups)
{
    m_table->SetAnchors({true, true, true, true});
}

// Defined here because the header only declares NProjectFile, and destroying the unique_ptrs in
// m_files needs the complete type.
ProjectListManager::~ProjectListManager() = default;

void ProjectListManager::GetColumnTitles(std::vector<NString>& out) const
{
    // The order must match the cells that AppendRecord adds and the item constants of the header:
    // "User" is item 3, and "Modified", when present, item 7.
    out = {NString("Name"), NString("Creation"), NString("Modification"), NString("User"),
           NString("Software"), NString("Version"), NString("Comment")};
    if (m_dateGroups)
        out.emplace_back("Modified");
}

int ProjectListManager::GetAgeGroup(const NTime& written, const NTime& now, NString& text)
{
    // The cast drops the fraction, so a file written 24 hours and 59 minutes ago counts as 24 and
    // stays in the first group.
    const auto hours = std::int64_t(NTime::SecondsBetween(now, written) / 3600.0);
    const std::int64_t days = written.DaysUntil(now);
    if (hours <= 24)
    {
        text = NStr("Last 24 hours");
        return 0;
    }
    if (days <= 7)
    {
        text = NStr("Last 7 days");
        return 1;
    }
    if (days <= 30)
    {
        text = NStr("Last 30 days");
        return 2;
    }
    const int year = LocalYear(written);
    text = NString(NStr("Year "), NStr(std::to_string(year).c_str()));
    // Seen in 2024, a file of 2024 older than 30 days gets 3 and one of 2022 gets 5, so the years
    // sort after the groups 0 to 2, the latest year first.
    return LocalYear(now) - year + 3;
}

void ProjectListManager::Fill(const NFilePathArray& storedPaths, const NFilePathArray& filePaths,
                              NFilePathArray* readPaths)
{
    if (m_table->GetRows().GetColumnCount() == 0)
    {
        std::vector<NString> titles;
        GetColumnTitles(titles);
        m_table->SetColumns(titles, false, true);
    }
    // Files and records are emptied together so that both count from 0 again. References obtained
    // earlier from GetAt or Find are invalid from here on.
    m_files.clear();
    m_table->ResetContent();
    NString title;
    m_owner.GetTitle(title);
    {
        ShowProgress progress(title, NStr("Please wait while opening files."),
                              filePaths.GetCount(), false, 0.1, false, false, -1,
                              ShowProgress::kStatusBar);
        for (int i = 0; i < filePaths.GetCount(); ++i)
        {
            // back() is this file only if it was just added. The stored path is taken by i, the
            // place in the input: if the second of three files has no name, the third becomes
            // m_files[1] but still takes storedPaths[2].
            if (AddProjectFile(*filePaths[i]) && i < storedPaths.GetCount())
                m_files.back()->SetStoredPath(*storedPaths[i]);
            progress.Step();
        }
    }
    // One rebuild of the rows for the whole list.
    for (const std::unique_ptr<NProjectFile>& file : m_files)
    {
        (void)AppendRecord(*file);
        if (readPaths != nullptr)
            (void)readPaths->Add(file->GetPath());
    }
    m_table->Populate();
    FitColumns();
}

void ProjectListManager::FillFromWorkspace()
{
    NFilePathArray paths;
    if (ProjectsManager* projects = GetProjectsManager())
        for (int i = 0; i < projects->GetCount(); ++i)
            (void)paths.Add(projects->GetAt(i)->GetFileIdentity().GetPath());
    // Without a projects manager paths is empty, and the call simply clears the list.
    Fill(paths, paths, nullptr);
}

bool ProjectListManager::AddProjectFile(const NFilePath& path)
{
    auto file = std::make_unique<NProjectFile>(path);
    if (file->GetDescription().GetName().IsEmpty())
        return false;
    // The path itself serves as the stored path until a caller such as Fill sets another.
    file->SetStoredPath(path);
    m_files.push_back(std::move(file));
    return true;
}

int ProjectListManager::AddRow(const NProjectFile& file)
{
    // Populates for each row, which is why Fill uses AppendRecord directly. The file must be the
    // last of m_files for the returned index to fit both.
    const int index = AppendRecord(file);
    m_table->Populate();
    return index;
}

int ProjectListManager::AppendRecord(const NProjectFile& file)
{
    QTableRecord& record = m_table->GetRows().AddRecord();
    const ProjectDescription& description = file.GetDescription();
    // The cells are gathered so that the loop at the end gives each the same settings, the age
    // group included.
    std::vector<QTableCell*> cells;
    cells.push_back(&record.AddItem(file.NeedsConversion()
                                        ? NString(description.GetName(), NStr("*"))
                                        : NString(description.GetName())));
    cells.push_back(&record.AddDateTimeItem(CreationTime(file)));
    cells.push_back(&record.AddDateTimeItem(file.GetLastWriteTime().GetFileTime()));
    cells.push_back(&record.AddItem(description.GetUserInfo().GetCreator()));
    cells.push_back(&record.AddItem(description.GetApplicationName()));
    cells.push_back(&record.AddItem(description.GetApplicationVersion()));
    cells.push_back(&record.AddItem(description.GetComment()));
    if (m_dateGroups)
    {
        NTime now;
        now.SetNow();
        NString group;
        const int order = GetAgeGroup(file.GetLastWriteTime(), now, group);
        // The group's order sorts the groups; its text names them.
        QTableCell& cell = record.AddDateTimeItem(std::uint64_t(order));
        cell.SetCaption(group);
        cells.push_back(&cell);
    }
    for (QTableCell* cell : cells)
    {
        cell->editable = false;
        cell->doubleClickCallback = m_doubleClick;
    }
    return record.GetIndex();
}

int ProjectListManager::IndexOf(const NFilePath& path) const
{
    // Compares the path the file was read from, not its stored path; with duplicates the first one
    // wins.
    for (std::size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i]->GetPath().IsEqual(path))
            return int(i);
    return -1;
}

NProjectFile* ProjectListManager::Find(const NFilePath& path) const
{
    const int index = IndexOf(path);
    return index < 0 ? nullptr : m_files[std::size_t(index)].get();
}

bool ProjectListManager::GetSelection(bool several, std::vector<int>& out)
{
    // out is filled before the check, so after false it can still hold several records.
    m_table->GetSelectedRecords(out, true);
    if (!out.empty() && (several || out.size() == 1))
        return true;
    NString title;
    m_owner.GetTitle(title);
    ShowMessage(&m_owner, NMessageKind::Warning, title,
                several ? NStr("Please select one or more files.")
                        : NStr("Please select one and only one file."),
                NString(), -1);
    return false;
}

void ProjectListManager::FitColumns()
{
    m_table->BestFitAllColumns();
}

#pragma once

#include "ui/QDialog.h"

#include <memory>

class NBaseString;
class NFilePathArray;
class ProjectListManager;
class QTableRowModel;

/// The open-projects dialog (resource 10199): every project the workspace knows, grouped by
/// creator and by age, with a toolbar that adds project files from disk, removes projects from
/// the workspace and archives projects. User-interface thread only.
class ProjectOpenListDialog : public QDialog
{
public:
    static constexpr int kResourceId = 10199;
    static constexpr int kBrowseCommand = 39001;
    static constexpr int kDeleteCommand = 39602;
    static constexpr int kArchiveCommand = 39012;

    ProjectOpenListDialog(const NBaseString& title, const NBaseString& buttonText, bool several);
    ~ProjectOpenListDialog() override;

    /// Runs until rows are chosen (true, their stored paths in display order in out) or the user
    /// cancels (false).
    bool ChooseProjects(NFilePathArray& out);
    /// The toolbar's commands; every command counts as handled.
    bool DoCommand(QMessage& message) override;

    /// Project files chosen in the file dialog: listed ones selected, new ones opened, added and
    /// selected.
    void BrowseFromDisk();
    /// The selected projects leave the workspace (their files stay); the list is made again.
    void DeleteSelected();
    /// Exports the projects of the selected rows into one archive.
    void ArchiveSelected();

    [[nodiscard]] ProjectListManager& GetList() const { return *m_list; }

private:
    static void OnDoubleClick(QTableRowModel& rows, int record, int item);
    /// Fills the list from the workspace and groups it.
    void Rebuild();

    std::unique_ptr<ProjectListManager> m_list;
    bool m_several;
};

#pragma once

#include "ui/QDialog.h"

#include <memory>

class NBaseString;
class NFilePathArray;
class ProjectListManager;

/// The project chooser (resource 10174): a given list of project files, of which the user picks
/// exactly one. User-interface thread only.
class ProjectListDialog : public QDialog
{
public:
    static constexpr int kResourceId = 10174;

    /// title of the window, buttonText of its default button.
    ProjectListDialog(const NBaseString& title, const NBaseString& buttonText);
    ~ProjectListDialog() override;

    /// Lists filePaths (storedPaths parallel) and runs until exactly one row is chosen: true with
    /// its file's path in out; false when cancelled.
    bool ChooseProject(const NFilePathArray& storedPaths, const NFilePathArray& filePaths,
                       NFilePathArray& out);

    /// The same, one row or several: the chosen rows' paths in the list's order.
    bool ChooseProjects(const NFilePathArray& storedPaths, const NFilePathArray& filePaths,
                        NFilePathArray& out);

    [[nodiscard]] ProjectListManager& GetList() const { return *m_list; }

private:
    std::unique_ptr<ProjectListManager> m_list;
};

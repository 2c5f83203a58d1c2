/*
 * Runs a modal list of project files and hands back the paths of the rows the user accepts. Both
 * choosers fill the list manager first, then show the dialog until it yields a usable selection or
 * the user cancels.
 */
#include "project/ProjectListDialog.h"

#include "base/NFilePathArray.h"
#include "project/NProjectFile.h"
#include "project/ProjectListManager.h"
#include "ui/QApplication.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"

#include <algorithm>
#include <vector>

ProjectListDialog::ProjectListDialog(const NBaseString& title, const NBaseString& buttonText)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr)
{
    // Without actions behind them the action items are left out.
    m_list = std::make_unique<ProjectListManager>(*this, false);
    SetTitle(title);
    if (QPushText* button = GetPushText(OkId()))
        button->SetText(buttonText);
    SetMinSize(QPoint(200, 200));
    SetSize(QPoint(600, 400));
}

ProjectListDialog::~ProjectListDialog() = default;

bool ProjectListDialog::ChooseProject(const NFilePathArray& storedPaths,
                                      const NFilePathArray& filePaths, NFilePathArray& out)
{
    // Selected row numbers index this array, which Fill receives, so they must not be applied to
    // filePaths.
    NFilePathArray readPaths;
    m_list->Fill(storedPaths, filePaths, &readPaths);
    // Emptied before the dialog runs, so a cancelled choice leaves out empty rather than holding
    // earlier paths.
    out.DeleteAll();
    std::vector<int> chosen;
    do
    {
        if (!RunModal())
            return false;
    } while (!m_list->GetSelection(false, chosen));
    (void)out.Add(*readPaths[chosen.front()]);
    return true;
}

bool ProjectListDialog::ChooseProjects(const NFilePathArray& storedPaths,
                                       const NFilePathArray& filePaths, NFilePathArray& out)
{
    NFilePathArray readPaths;
    m_list->Fill(storedPaths, filePaths, &readPaths);
    out.DeleteAll();
    std::vector<int> chosen;
    do
    {
        if (!RunModal())
            return false;
    } while (!m_list->GetSelection(true, chosen));
    // Paths go out in ascending row order: rows 4 and 1 give readPaths[1], then readPaths[4].
    std::sort(chosen.begin(), chosen.end());
    for (int row : chosen)
        (void)out.Add(*readPaths[row]);
    return true;
}

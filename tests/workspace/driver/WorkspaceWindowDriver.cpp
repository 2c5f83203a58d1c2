// The second process of the workspace window's tests: opens <root>/Projects/W.mws as the program
// does at start-up, with the window over a fake tree, restores the tree's state and prints the
// expanded items ("expanded <label path>"), then "ready". After a line on standard input it
// changes project <changed> in memory, lets the clock pass the periodic check twice and prints
// every box shown ("box <title> | <text> | <detail lines joined by '|'>", answered "Yes"), the
// changed project's state ("modified <0|1> <comment>") and "end".
// Usage: WorkspaceWindowDriver <root> <changed project name>
// With "--dump" in place of the project name it prints one line per tree item ("<depth>
// <label> <kind>", tab-separated) and ends.
#include "ui/QTableControl.h"

#include "FakeTablePeer.h"
#include "FakeTreePeer.h"
#include "FakeWindowPeer.h"
#include "ManualClock.h"
#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "base/NTaskDialogPresenter.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceWindow.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace
{
std::string Text(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

class PrintingBoxes : public NTaskDialogPresenter
{
public:
    PrintingBoxes() : m_previous(Install(this)) {}
    ~PrintingBoxes() override { Install(m_previous); }
    int RunTaskDialog(const Dialog& dialog) override
    {
        std::string detail = Text(dialog.content);
        for (char& c : detail)
            if (c == '\n')
                c = '|';
        std::printf("box %s | %s | %s\n", Text(dialog.title).c_str(),
                    Text(dialog.mainText).c_str(), detail.c_str());
        std::fflush(stdout);
        return kFirstButton;
    }

private:
    NTaskDialogPresenter* m_previous;
};

class Peers : public FakePeerFactory
{
public:
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource& resource,
                                        QBaseWindow* parent) override
    {
        std::unique_ptr<QWindowPeer> peer = FakePeerFactory::Create(window, resource, parent);
        if (resource.GetIdentifier() == NWorkspaceWindow::kResourceId)
            (void)new QTreeCtrl(new FakeTreePeer, &window, NWorkspaceWindow::kTreeId);
        return peer;
    }
    FakeTableFactory tables;
};

NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.SetStoredText(NStr(text.c_str()));
    return path;
}

void PrintExpanded(QTreeCtrl& tree, const QTreeItem* parent, const std::string& prefix)
{
    QTreeItemArray items;
    tree.CollectItems(parent, items, 0, 0);
    for (QTreeItem* item : items)
    {
        NString label;
        item->GetText(label);
        const std::string path = prefix + Text(label);
        if (item->IsExpanded())
            std::printf("expanded %s\n", path.c_str());
        PrintExpanded(tree, item, path + "/");
    }
}
void PrintItems(QTreeCtrl& tree, const QTreeItem* parent, int depth)
{
    QTreeItemArray items;
    tree.CollectItems(parent, items, 0, 0);
    for (QTreeItem* item : items)
    {
        NString label;
        item->GetText(label);
        std::printf("%d\t%s\t%d\n", depth, Text(label).c_str(), item->GetType());
        PrintItems(tree, item, depth + 1);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    PrintingBoxes boxes;
    ManualClock clock;
    Peers peers;
    ProjectsManager projects;
    const std::string root = argv[1];
    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(PathOf(root), NStr("Projects"));
    locations.defaultWorkspace = PathOf(root + "/Projects/Experiment3.mws");
    locations.importedFiles = NFolder(PathOf(root), NStr("Imported"));
    NWorkspace workspace(projects, locations);
    const NFilePath path = PathOf(root + "/Projects/W.mws");
    if (!workspace.Open(path))
        return 3;
    InstallWorkspace(&workspace);
    auto window = std::make_unique<NWorkspaceWindow>();
    if (!workspace.ReadDesktopAndView())
        return 4;
    if (std::string(argv[2]) == "--dump")
    {
        PrintItems(*window->GetTree(), nullptr, 0);
        std::fflush(stdout);
        window.reset();
        InstallWorkspace(nullptr);
        QDelayedCallbackManager::Get().DeleteAll();
        return 0;
    }
    PrintExpanded(*window->GetTree(), nullptr, "");
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line))
        return 5;

    NProject* changed = projects.FindByName(NStr(argv[2]));
    if (changed == nullptr)
        return 6;
    changed->SetComment(NStr("changed meanwhile"));
    changed->SetModified(true);
    for (double step : {899.0, 1.0, 899.0, 1.0})
    {
        clock.Advance(step);
        QDelayedCallbackManager::Get().FireDue();
        std::printf("after %g\n", step);
    }
    std::printf("modified %d %s\n", changed->IsModified() ? 1 : 0,
                Text(changed->GetComment()).c_str());
    std::printf("end\n");
    window.reset();
    InstallWorkspace(nullptr);
    QDelayedCallbackManager::Get().DeleteAll();
    return 0;
}

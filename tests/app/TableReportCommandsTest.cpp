// The commands that open the annotation and match statistics tables: one window per sheet,
// docked as a table.
#include "app/CommandExecutes.h"
#include "app/CommandTable.h"
#include "command/ClickCmd.h"
#include "command/NCommandManager.h"
#include "ui/QTableControl.h"

#include "DockingFakes.h"
#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "TempFolder.h"
#include "app/UnbuiltCommands.h"
#include "base/NDynamicArray.h"
#include "command/CommandContext.h"
#include "command/NAction.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "reports/NAnnotationReport.h"
#include "reports/NMatchReport.h"
#include "sheets/Sheet.h"
#include "sheets/SheetObjectsHost.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "ui/QWindowContainer.h"

// The view fakes' root pane shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
/// Two raw-data sheets of one MS-Run under the program's sheets manager, with the command table
/// and windows without a toolkit.
class TableReportCommands : public ::testing::Test
{
protected:
    // The members are already constructed when this body runs, so the host and the fakes exist
    // before the first sheet is made.
    TableReportCommands()
    {
        // The command manager is shared by the whole process, so commands left by an earlier test
        // go before the table is built anew.
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        GelPane::InstallFactory();
        SheetObjectsHost::Ensure();
        RunDelayedCallbacks();
        WriteIms(m_folder / "a.ims", 24, 16);
        m_gel = OpenRun(m_folder / "a.ims");
        manager = std::make_unique<SheetsManager>();
        // The loop variable is a reference to the pointer, so the new sheets land in the member
        // array that the tests and the destructor use. Both sheets show the same MS-Run, hence a
        // table window can be told apart only by its sheet.
        for (Sheet*& sheet : sheets)
        {
            sheet = new RawDataSheet(manager.get(), NStr("Runs"));
            manager->AddSheet(sheet);
            (void)sheet->AddPane(*m_gel, NStr("A"), 0);
        }
        // Tests start from the first sheet; Run takes its context from whichever sheet is current.
        EXPECT_TRUE(manager->SetCurrentSheet(sheets[0]));
    }
    ~TableReportCommands() override
    {
        // The fixture deletes the sheets itself, while the manager they were built with still
        // exists. Callbacks left pending are run before the manager goes, and those still queued
        // afterwards are deleted.
        for (Sheet* sheet : sheets)
            delete sheet;
        RunDelayedCallbacks();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        NCommandManager::Instance().DeleteAllCommands();
    }

    /// Runs the command's execute with a context of the current sheet.
    bool Run(int number)
    {
        // The context is made anew on each call from the global current sheet, so a test picks its
        // target with SetCurrentSheet before calling Run.
        CommandContext context;
        context.Update(::GetCurrentSheet());
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        EXPECT_NE(command, nullptr) << number;
        // EXPECT_NE records a failure but does not stop, so null is tested again before the
        // command is dereferenced.
        return command != nullptr && CommandExecutes::Run(*command, context);
    }

    /// The sheet's open windows of kind.
    static int CountWindows(Sheet& sheet, const NRuntimeInfo& kind)
    {
        NDynamicArray<QBaseWindow*> found;
        sheet.GetWindows().FindWindows(kind, found);
        return found.GetCount();
    }

    /// The dock pane of window; null when it has none.
    FakeDockPane* PaneOf(const QBaseWindow& window)
    {
        // Panes are matched by the window's address. The returned pointer stays owned by the
        // dock's list.
        for (const auto& pane : dock.panes)
            if (pane->GetWindow() == &window)
                return pane.get();
        return nullptr;
    }

    // Puts itself in place as the command host on construction and restores the former one on
    // destruction. Copying is barred because a copy would restore the host a second time.
    class SheetHost : public SheetsCommandHost
    {
    public:
        SheetHost() : m_previous(Install(this)) {}
        SheetHost(const SheetHost&) = delete;
        SheetHost& operator=(const SheetHost&) = delete;
        ~SheetHost() override { (void)Install(m_previous); }
        // The mode is fixed, whatever sheet is current.
        int GetApplicationMode() override { return 2; }

    private:
        CommandHost* m_previous;
    };

    // Members are destroyed in reverse order, so the MS-Run is let go before the folder that holds
    // its file, and the fakes and the host go last.
    SheetHost m_sheetHost;
    FakeRootPanePeerFactory m_rootPeers;
    FakePeerFactory m_windowPeers;
    FakeTableFactory m_tables;
    DockLayer dock;
    MessageRecorder boxes;
    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
    std::unique_ptr<SheetsManager> manager;
    // Owned by the fixture and deleted in its destructor.
    Sheet* sheets[2] = {nullptr, nullptr};
};
} // namespace

TEST_F(TableReportCommands, EachSheetHasOneDockedTableOfEachKind)
{
    const struct
    {
        int number;
        // The window class that the command must open.
        const NRuntimeInfo& kind;
    } cases[] = {
        {40133, NAnnotationReport::s_runtimeInfo},
        {5716, NMatchReport::s_runtimeInfo},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        const auto unbuilt = GetUnbuiltCommands();
        EXPECT_EQ(std::find(unbuilt.begin(), unbuilt.end(), c.number), unbuilt.end());
        ASSERT_TRUE(manager->SetCurrentSheet(sheets[0]));
        // Taken anew for each command, because the panes of the previous one stay. If the first
        // case starts with n panes it ends with n + 2, and the second counts on from there.
        const std::size_t panesBefore = dock.panes.size();

        ASSERT_TRUE(Run(c.number));
        ASSERT_EQ(CountWindows(*sheets[0], c.kind), 1);
        NDynamicArray<QBaseWindow*> found;
        sheets[0]->GetWindows().FindWindows(c.kind, found);
        QBaseWindow* first = found[0];
        EXPECT_EQ(first->GetDockingKind(), 1);
        EXPECT_TRUE(first->IsDocked());
        EXPECT_NE(PaneOf(*first), nullptr);
        EXPECT_EQ(dock.panes.size(), panesBefore + 1);

        // Again in the same sheet, its pane closed: the same window shown again, no new pane.
        PaneOf(*first)->open = false;
        ASSERT_TRUE(Run(c.number));
        EXPECT_EQ(CountWindows(*sheets[0], c.kind), 1);
        EXPECT_EQ(dock.panes.size(), panesBefore + 1);
        EXPECT_TRUE(PaneOf(*first)->open);

        // In the other sheet: a window of its own.
        ASSERT_TRUE(manager->SetCurrentSheet(sheets[1]));
        ASSERT_TRUE(Run(c.number));
        EXPECT_EQ(CountWindows(*sheets[1], c.kind), 1);
        EXPECT_EQ(CountWindows(*sheets[0], c.kind), 1);
        // The array still holds the first sheet's window. The checks on found[0] rely on
        // FindWindows replacing the content, not appending to it.
        sheets[1]->GetWindows().FindWindows(c.kind, found);
        EXPECT_NE(found[0], first);
        EXPECT_TRUE(found[0]->IsDocked());
        EXPECT_EQ(dock.panes.size(), panesBefore + 2);
    }
}

TEST_F(TableReportCommands, AddLabelRunsAddLabelsWithTheCurrentSheet)
{
    // The lambda below captures nothing, so it reports through statics.
    static Sheet* ranWith = nullptr;
    static int runs = 0;
    // Static initialisers run once per process, so a repeated run of this test needs the values
    // set again.
    ranWith = nullptr;
    runs = 0;
    // Kept so that the real execute can be put back once the table's command has run.
    const CommandExecutes::Function previous = CommandExecutes::Find(41048);
    CommandExecutes::Set(41048,
                         [](NCmd&, CommandContext& context)
                         {
                             ++runs;
                             ranWith = context.GetSheet();
                             return true;
                         });
    ASSERT_TRUE(Run(40133));
    NDynamicArray<QBaseWindow*> found;
    sheets[0]->GetWindows().FindWindows(NAnnotationReport::s_runtimeInfo, found);
    ASSERT_EQ(found.GetCount(), 1);
    // Sent to the table window, not to command 41048 directly: the point is that the window passes
    // it on, together with the current sheet.
    QMessage command(NAnnotationReport::kAddLabelCommand);
    EXPECT_TRUE(found[0]->DoCommand(command));
    CommandExecutes::Set(41048, previous);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranWith, sheets[0]);
}

// "Annotation Table" is listed in the history of each selected pane: an empty undo entry on it,
// none on the other panes.
TEST_F(TableReportCommands, AnnotationTablePutsAnEmptyUndoOnEachSelectedPane)
{
    Sheet& sheet = *sheets[0];
    // The fixture gives each sheet one pane; a second is needed to have one that is not selected.
    ASSERT_NE(sheet.AddPane(*m_gel, NStr("B"), 0), nullptr);
    NDynamicArray<GelPane*> panes;
    sheet.GetAllPanes(panes);
    ASSERT_EQ(panes.GetCount(), 2);
    NDynamicArray<GelPane*> selected;
    (void)selected.Add(panes[0]);
    sheet.SelectPanes(selected, true);
    // The unselected pane may already have history from the setup, so its last entry is noted and
    // must be the same object afterwards, rather than null.
    NAction* const before = GetLastUndo(*panes[1]);
    ASSERT_TRUE(Run(40133));
    const NAction* entry = GetLastUndo(*panes[0]);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetCommand(), NCommandManager::Instance().FindCommand(40133));
    // The entry only records that the command ran; there is nothing to take back.
    EXPECT_FALSE(entry->IsUndoable());
    EXPECT_EQ(GetLastUndo(*panes[1]), before);
}

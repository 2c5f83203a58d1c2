/*
 * Checks that a root pane built on a dialog's placeholder control takes over its rectangle and
 * anchors and removes the control. The dialog comes from a template registered before the tests
 * run. It is then shown and enlarged to see the pane stretch with it, and at the end the pane is
 * deleted to see the dialog forget it.
 */
#include "view/QRootPane.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "GuiScreens.h"
#include "resources/ResourceRegistry.h"
#include "ui/QDialog.h"
#include "ui/QControl.h"
#include "ui/QResource.h"

#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include <chrono>

using namespace std::chrono_literals;

namespace
{
using enum ControlClass;

constexpr int kPaneDialogId = 7980;
constexpr int kPlaceholderId = 1100;

// clang-format off
/// A placeholder that follows all four sides, above the buttons.
const DialogTemplate kPaneDialog{
    kPaneDialogId, "Pane", 8, "MS Sans Serif", 200, 150,
    DialogFlag::kSizable | DialogFlag::kSysMenu,
    {
        {Static, 0, 0, kPlaceholderId, ":L:T:R:B", 7, 7, 186, 110},
        {Button, 1, ControlFlag::kTabStop, 1, "OK", 89, 129, 50, 14},
        {Button, 0, ControlFlag::kTabStop, 2, "Cancel", 143, 129, 50, 14},
    }};
// clang-format on

const bool s_registered = []
{
    // Runs during static initialisation. kPaneDialog is defined above in the same file, so it is
    // already constructed, and it outlives the tests, as the registry is given its address.
    ResourceRegistry::AddDialog(&kPaneDialog);
    return true;
}();

TEST(QRootPanePlaceholderGuiTest, PaneTakesThePlaceholdersPlaceAndFollowsTheDialog)
{
    ShownApplication shown;
    QDialog dialog(QWindowResource(kPaneDialogId), nullptr, QApplication::Get(), false, nullptr);
    // Copied before the pane is created, because the control can no longer be found afterwards.
    const QRect placeholder = dialog.FindControl(kPlaceholderId)->GetRect();
    auto* pane = new QRootPane(dialog, QResource(kPlaceholderId), false);
    EXPECT_EQ(dialog.FindControl(kPlaceholderId), nullptr) << "the placeholder went";
    EXPECT_EQ(pane->GetPaneRect(), placeholder);
    const QBaseWindow::Anchors anchors = pane->GetAnchors();
    EXPECT_TRUE(anchors.left && anchors.top && anchors.right && anchors.bottom);
    ASSERT_EQ(dialog.GetRootPanes().GetCount(), 1);

    dialog.Show();
    wxTopLevelWindow* top = PeerOf(dialog).GetTopLevel();
    ASSERT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }, 2000ms));
    const wxSize before = top->GetClientSize();
    dialog.SetSize(dialog.GetSize() + QPoint(40, 30));
    // The new size reaches the native window through the event loop, so the test waits for it
    // before looking at the pane.
    ASSERT_TRUE(
        RunLoopUntil([&] { return top->GetClientSize() == before + wxSize(40, 30); }, 2000ms));
    // Anchored on all four sides, the pane keeps its left and top edges while right moves by 40
    // and bottom by 30.
    EXPECT_EQ(pane->GetPaneRect(), QRect(placeholder.left, placeholder.top,
                                         placeholder.right + 40, placeholder.bottom + 30));
    delete pane;
    EXPECT_EQ(dialog.GetRootPanes().GetCount(), 0);
}
} // namespace

/*
 * Runs a tab dialog with its own button texts and pages and checks how it ends. The templates for
 * the dialog and its pages are registered before the tests start. Run does not return until the
 * dialog ends, so each test first sets up steps that act on the running dialog: they select tabs
 * and click a button, whose callback accepts or cancels. What the steps see is stored in local
 * variables and checked after Run.
 */
#include "ui/QTabDialog.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "native/XTabCtrl.h"
#include "resources/ResourceRegistry.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QTabCtrl.h"
#include "ui/QWindow.h"

#include <gtest/gtest.h>
#include <wx/notebook.h>

#include <chrono>
#include <string>

using namespace std::chrono_literals;

namespace
{
using enum ControlClass;
using namespace ControlFlag;

constexpr int kTabDialogId = 7970;
constexpr int kPageId = 7971;

// clang-format off
/// A tab placeholder over three push buttons.
const DialogTemplate kTabDialog{
    kTabDialogId, "Options", 8, "MS Sans Serif", 260, 300,
    DialogFlag::kSizable | DialogFlag::kSysMenu,
    {
        {Static, 0, 0, 1001, "", 7, 5, 246, 10},
        {Static, 0, 0, 1090, "", 7, 18, 246, 255},
        {Button, 1, kTabStop, 1, "Button 1", 95, 280, 50, 14},
        {Button, 0, kTabStop, 2, "Button 2", 149, 280, 50, 14},
        {Button, 0, kTabStop, 3, "Apply", 203, 280, 50, 14},
    }};

/// A page: a caption and a check box.
const DialogTemplate kPage{
    kPageId, "Page", 8, "MS Sans Serif", 250, 120, 0,
    {
        {Static, 0, 0, -1, "Settings of this page", 7, 7, 200, 10},
        {Button, 3, kTabStop, 1600, "Show the grid", 7, 22, 150, 10},
    }};
// clang-format on

const bool s_registered = []
{
    // Both templates are defined above in this file, so they are constructed before this runs, and
    // their addresses stay valid for the whole program.
    ResourceRegistry::AddDialog(&kTabDialog);
    ResourceRegistry::AddDialog(&kPage);
    return true;
}();

/// A page that counts the selections of its tab.
class Page : public QWindow
{
public:
    explicit Page(const char* title)
        : QWindow(QWindowResource(kPageId), QApplication::Get(), nullptr, false)
    {
        SetTitle(NStr(title));
    }
    // Only counts, so a test can tell whether a tab change reached this page and how often.
    void OnPageSelected() override { ++selections; }
    int selections = 0;
};

void AcceptTabs(QControlsSupervisor* supervisor, QControl*)
{
    // The cast holds because kButtons, which carries this callback, is only passed to QTabDialog
    // objects here.
    static_cast<QTabDialog*>(supervisor)->Accept();
}

void CancelTabs(QControlsSupervisor* supervisor, QControl*)
{
    static_cast<QTabDialog*>(supervisor)->Cancel();
}

// Entry 0 goes to push button 1 and entry 1 to push button 2. With two entries, button 3 keeps its
// text from the template.
const QTabDialog::Button kButtons[] = {{"Save", &AcceptTabs}, {"Discard", &CancelTabs}};

std::string ButtonText(QDialog& dialog, int identifier)
{
    NString text;
    dialog.GetPushText(identifier)->GetText(text);
    return Text(text);
}

class QTabDialogGuiTest : public ::testing::Test
{
protected:
    ShownApplication shown;
    RecordingPresenter presenter;
};

TEST_F(QTabDialogGuiTest, ButtonsPagesAndTabClicks)
{
    QTabDialog dialog(QWindowResource(kTabDialogId), nullptr, NStr("Options"),
                      NStr("Settings of the program"), kButtons, 2);
    EXPECT_EQ(ButtonText(dialog, 1), "Save");
    EXPECT_EQ(ButtonText(dialog, 2), "Discard");
    EXPECT_EQ(ButtonText(dialog, 3), "Apply") << "the other buttons are left alone";
    EXPECT_EQ(dialog.GetSize(), QPoint(QTabDialog::kWidth, QTabDialog::kHeight));
    const QControl::Anchors anchors = dialog.GetTabCtrl()->GetAnchors();
    EXPECT_TRUE(anchors.left && anchors.top && anchors.right && anchors.bottom);

    auto* general = new Page("General");
    auto* display = new Page("Display");
    NDynamicArray<QBaseWindow*> pages;
    (void)pages.Add(general);
    (void)pages.Add(display);
    QTabCtrl& tabs = *dialog.GetTabCtrl();
    // The native notebook behind the tab control, needed to change tabs from the toolkit's side
    // instead of through QTabCtrl. The casts rely on the peer being an XTabCtrl and its widget a
    // wxNotebook.
    auto* notebook = static_cast<wxNotebook*>(static_cast<XTabCtrl*>(tabs.GetTabPeer())->GetWidget());

    // The start values are ones the checks below reject, so a step that never ran cannot pass
    // unnoticed.
    int afterMinusOne = -2, afterCount = -2, selectionsBeforeClick = -1;
    bool screenshot = false;
    DialogSteps steps({
        [&](QDialog&)
        {

            tabs.SelectPage(-1);
            afterMinusOne = tabs.GetSelectedPage();
            // With two pages the count is 2, one past the last index. Like -1 above, it must leave
            // page 0 selected.
            tabs.SelectPage(tabs.GetPageCount());
            afterCount = tabs.GetSelectedPage();
            // Read before the tab change, to show that the two rejected selections did not notify
            // the second page.
            selectionsBeforeClick = display->selections;
            // wxNotebook::SetSelection sends the page-changing events, which ChangeSelection would
            // not.
            notebook->SetSelection(1); // as a click on the tab does
            RunLoopFor(200ms);         // painted
            screenshot = SaveScreenshot(dialog, "tab-dialog.png");
        },
        [&](QDialog& running) { running.GetPushText(1)->Click(); },
    });
    EXPECT_EQ(dialog.Run(pages), QDialog::kAccepted);
    // Stops the test here if a page is missing, as the next lines read the texts at indexes 0 and
    // 1.
    ASSERT_EQ(tabs.GetPageCount(), 2);
    EXPECT_EQ(notebook->GetPageText(0), "General");
    EXPECT_EQ(notebook->GetPageText(1), "Display");
    EXPECT_EQ(afterMinusOne, 0) << "nothing else selected";
    EXPECT_EQ(afterCount, 0);
    EXPECT_EQ(selectionsBeforeClick, 0);
    EXPECT_EQ(display->selections, 1) << "the click reached the page";
    // The first page is showing from the start, yet it gets no notification for that; only the
    // later change to the second page counts.
    EXPECT_EQ(general->selections, 0);
    EXPECT_TRUE(general->IsActive()) << "a page's controls take input";
    EXPECT_TRUE(screenshot);
    EXPECT_FALSE(steps.HadToCancel());
}

TEST_F(QTabDialogGuiTest, CancelButtonEndsCancelled)
{
    QTabDialog dialog(QWindowResource(kTabDialogId), nullptr, NStr("Options"), NString(),
                      kButtons, 2);
    NDynamicArray<QBaseWindow*> pages;
    (void)pages.Add(new Page("General"));
    DialogSteps steps({[](QDialog& running) { running.GetPushText(2)->Click(); }});
    // The click on push button 2 runs CancelTabs, and its Cancel call decides the result Run
    // returns.
    EXPECT_EQ(dialog.Run(pages), QDialog::kCancelled);
    EXPECT_FALSE(steps.HadToCancel());
}
} // namespace

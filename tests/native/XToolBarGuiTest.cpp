/*
 * Exercises toolbars in two settings: one inside a window made from a dialog template, and named
 * ones docked as panes of the main frame. The fixture's window records the command numbers that
 * reach it while simulated clicks and menu keys work its native bar. The main frame tests build
 * bars from probe commands and inspect the frame's AUI manager. Tests change the logical QToolBar
 * and then read the native wxAuiToolBar, going through XCommandIds, since native tool ids are
 * looked up from command numbers. Layout, command states and input take effect in the event loop,
 * so many checks wait for them.
 */
#include "FakeCommandHost.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "TestOutput.h"
#include "WindowShot.h"
#include "native/XCommandBitmaps.h"
#include "native/XToolBar.h"
#include "native/XWindowPeer.h"
#include "platform/NSettingsStore.h"
#include "platform/RegistryKey.h"
#include "resources/ResourceRegistry.h"
#include "ui/QControl.h"
#include "ui/QControlPeer.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QToolBar.h"
#include "ui/QWindow.h"
#include "ui/ToolBarButton.h"
#include "ui/ToolBarOptions.h"

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/toplevel.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
constexpr int kDialogId = 990501;
// Registered by address, so it has to outlive the windows made from it. Control 1001 shows whether
// the bar pushes the contents down; edit 1002 is the one moved into the bar.
const DialogTemplate kDialog{kDialogId, "Toolbar", 8, "MS Sans Serif", 200, 60, 0,
                             {{ControlClass::Static, 0, 0, 1001, "Below the toolbar", 10, 10, 120, 10},
                              {ControlClass::Edit, 0, 0, 1002, "", 10, 30, 60, 12}}};

/// A window with a toolbar that records the commands reaching it.
class ToolWindow : public QWindow
{
public:
    ToolWindow() : QWindow(QWindowResource(kDialogId), QApplication::Get(), nullptr, true) {}
    bool DoCommand(QMessage& message) override
    {
        commands.push_back(message.number);
        return true;
    }
    // Needs a window that has its toolbar: the pointer is cast and dereferenced as it is.
    QToolBar& Bar() const { return *static_cast<QToolBar*>(GetToolBar()); }

    std::vector<int> commands;
};

// Adds as many entries as there have been fills, so each fill can be told from the last. The first
// gives "Fill 1 entry 0" with command 55555; the second gives two entries, 55555 and 55556. The
// caller's data must point to an int counter.
void FillRecent(void* data, CommandWithDynamicPopup& popup)
{
    const int fill = ++*static_cast<int*>(data);
    for (int i = 0; i < fill; ++i)
        popup.AddButton(NStr(("Fill " + std::to_string(fill) + " entry " + std::to_string(i)).c_str()),
                        55555 + i, false);
}

class XToolBarGuiTest : public ::testing::Test
{
protected:
    XToolBarGuiTest()
    {
        // Comes before the window, which is created from the template with this number.
        ResourceRegistry::AddDialog(&kDialog);
        window = new ToolWindow;
        QToolBar& bar = window->Bar();
        bar.AddStandardButtons(false, true, true, false);
        bar.AddButton(ToolBarButton(37001, "Grid", 458), true);
        // Set at the start so that later tests can see whether the check mark survives hiding and
        // renumbering.
        bar.SetButtonChecked(37001, true);
        NStringArray texts;
        (void)texts.Add("Linear");
        (void)texts.Add("Logarithmic");
        bar.AddComboBox(37002, texts, "Linear", 0, 110);
        // The pop-up keeps a pointer to the fixture's counter, so the window must go before the
        // fixture's members do; the destructor sees to that.
        bar.AddDynamicPopup(ToolBarButton(37003, "Recent", 459), &fills, &FillRecent, true);
        bar.SetWidth(window->GetSize().x);
        window->Show();
        // On the display once its window has taken the activation.
        (void)RunLoopUntil(
            [this] {
                // Simulated clicks and keys go to whatever the desktop has in front, so tests
                // should start with this window active.
                return static_cast<wxTopLevelWindow*>(XWindowPeer::GetNativeWindow(window))
                    ->IsActive();
            });
    }
    ~XToolBarGuiTest() override
    {
        // May be null when a test has deleted the window itself. The template is withdrawn after
        // the window that came from it.
        delete window;
        ResourceRegistry::RemoveDialog(&kDialog);
    }

    // Returns the first native toolbar among the client panel's children, or null if there is
    // none, which callers assert against.
    wxAuiToolBar* NativeBar() const
    {
        auto* panel = static_cast<XWindowPeer*>(window->GetPeer())->GetClientPanel();
        for (wxWindow* child : panel->GetChildren())
            if (auto* bar = dynamic_cast<wxAuiToolBar*>(child))
                return bar;
        return nullptr;
    }

    ShownApplication shown;
    ToolWindow* window;
    int fills = 0;
};

TEST_F(XToolBarGuiTest, TheToolbarSitsAboveTheControlsAndIsSavedAsAnImage)
{
    wxAuiToolBar* bar = NativeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPosition(), wxPoint(0, 0));
    EXPECT_GT(bar->GetSize().y, 16);
    EXPECT_EQ(window->Bar().GetHeight(), bar->GetSize().y);
    wxWindow* text = static_cast<XWindowPeer*>(window->GetPeer())->FindNativeControl(1001);
    ASSERT_NE(text, nullptr);
    // The template puts this control near the top of the dialog; being below the bar shows that
    // the contents were moved down.
    EXPECT_GE(text->GetPosition().y, bar->GetSize().y);
    EXPECT_TRUE(bar->FindTool(XCommandIds::GetId(37001))->GetState() & wxAUI_BUTTON_STATE_CHECKED);
    // Each of these icons must load and measure 16 x 16; the number is printed with a failure.
    for (const int icon : {306, 315, 316, 317, 318, 458, 459, 460, 461, 462})
    {
        const wxBitmap bitmap = XCommandBitmaps::GetResource(icon);
        ASSERT_TRUE(bitmap.IsOk()) << icon;
        EXPECT_EQ(bitmap.GetSize(), wxSize(16, 16)) << icon;
    }

    EXPECT_TRUE(SaveClientShot(*window, OutputFolder() / "window-toolbar.png"));
}

TEST_F(XToolBarGuiTest, ToolsAndDropDownEntriesSendTheirCommandsToTheWindow)
{
    wxAuiToolBar* bar = NativeBar();
    ASSERT_NE(bar, nullptr);
    // The rectangle is in the bar's client coordinates, so its centre is converted to the screen
    // before the click.
    const wxRect grid = bar->GetToolRect(XCommandIds::GetId(37001));
    wxUIActionSimulator mouse;
    (void)mouse.MouseMove(bar->ClientToScreen(grid.GetPosition() + wxPoint(grid.width / 2, grid.height / 2)));
    (void)mouse.MouseClick();
    ASSERT_TRUE(RunLoopUntil([this] { return !window->commands.empty(); }));
    EXPECT_EQ(window->commands, std::vector<int>{37001});

    // The split button's pop-up: Down twice reaches "Print...".
    window->commands.clear();
    {
        // Created before the click, so the keys are ready when the pop-up opens.
        const MenuSteps keys({Key(WXK_DOWN), Key(WXK_DOWN), Key(WXK_RETURN)});
        // The click goes 3 pixels inside the right edge, at half height, to hit the arrow part of
        // the split button and not its main part.
        const wxRect rect = bar->GetToolRect(XCommandIds::GetId(39002));
        (void)mouse.MouseMove(bar->ClientToScreen(wxPoint(rect.GetRight() - 3, rect.y + rect.height / 2)));
        (void)mouse.MouseClick();
        ASSERT_TRUE(RunLoopUntil([this] { return !window->commands.empty(); }));
    }
    // The chosen entry's number arrives, not 39002 of the button that opened the pop-up.
    EXPECT_EQ(window->commands, std::vector<int>{39004});
}

TEST_F(XToolBarGuiTest, AHiddenToolLeavesTheBarAndComesBackInItsPlace)
{
    wxAuiToolBar* bar = NativeBar();
    ASSERT_NE(bar, nullptr);
    const int grid = XCommandIds::GetId(37001);
    const int recent = XCommandIds::GetId(37003);
    // Remembered before hiding, to check later that the tool returns to the same place and not to
    // the end.
    const int gridIndex = bar->GetToolIndex(grid);
    const wxWindow* combo = nullptr;
    // Keeps the last wxChoice found, because a child of another kind leaves the earlier find in
    // place.
    for (wxWindow* child : bar->GetChildren())
        combo = child->IsKindOf(wxCLASSINFO(wxChoice)) ? child : combo;
    ASSERT_NE(combo, nullptr);

    QToolBar& toolBar = window->Bar();
    toolBar.ShowButton(37001, false);
    toolBar.ShowButton(37002, false);
    // A hidden button is taken out of the native bar, whereas the combo box's window continues to
    // exist and is just not shown.
    EXPECT_EQ(bar->FindTool(grid), nullptr);
    EXPECT_FALSE(combo->IsShown());
    ASSERT_NE(bar->FindTool(recent), nullptr);
    // Hiding neighbours must not cost this tool its drop-down arrow.
    EXPECT_TRUE(bar->GetToolDropDown(recent));

    // Renumbered while hidden: the tool must come back under the new number with its old index and
    // check mark.
    toolBar.ChangeButtonCommand(37001, 37011);
    toolBar.ShowButton(37011, true);
    toolBar.ShowButton(37002, true);
    (void)RunLoopFor(100ms);
    const int moved = XCommandIds::GetId(37011);
    ASSERT_NE(bar->FindTool(moved), nullptr);
    EXPECT_EQ(bar->GetToolIndex(moved), gridIndex);
    EXPECT_TRUE(bar->FindTool(moved)->GetState() & wxAUI_BUTTON_STATE_CHECKED);
    EXPECT_TRUE(combo->IsShown());
    EXPECT_EQ(combo->GetParent(), bar);
    EXPECT_LT(bar->GetToolIndex(moved), bar->GetToolIndex(recent));
}

TEST_F(XToolBarGuiTest, AHostedEditSitsInTheBarUntilItGoes)
{
    wxAuiToolBar* bar = NativeBar();
    ASSERT_NE(bar, nullptr);
    QControl* edit = window->FindControl(1002);
    ASSERT_NE(edit, nullptr);
    auto* widget = static_cast<wxWindow*>(edit->GetPeer()->GetNativeWindow());
    // Counts the bar's items that hold the edit's window. A count, unlike a yes or no, also
    // reveals an item added twice.
    const auto hostedItems = [bar, widget]
    {
        int count = 0;
        for (size_t i = 0; i < bar->GetToolCount(); ++i)
            count += bar->FindToolByIndex(int(i))->GetWindow() == widget ? 1 : 0;
        return count;
    };
    QToolBar& toolBar = window->Bar();
    toolBar.AddWindowControl(*edit);
    // Hosting gives the native edit a new parent: the bar instead of the window's panel.
    EXPECT_EQ(widget->GetParent(), bar);
    EXPECT_EQ(hostedItems(), 1);
    EXPECT_TRUE(toolBar.IsCommandBar(bar));
    EXPECT_FALSE(toolBar.IsCommandBar(widget));

    // Hiding removes the bar's item but keeps the widget, so showing it again can bring back the
    // same window.
    toolBar.ShowControl(*edit, false);
    EXPECT_EQ(hostedItems(), 0);
    EXPECT_FALSE(widget->IsShown());
    toolBar.ShowControl(*edit, true);
    EXPECT_EQ(hostedItems(), 1);
    EXPECT_TRUE(widget->IsShown());
    (void)RunLoopUntil(
        [&] {
            // The edit was added after the pop-up button 37003, so once laid out it must start at
            // or beyond that button's right edge.
            return widget->GetPosition().x >=
                   bar->GetToolRect(XCommandIds::GetId(37003)).GetRight();
        });
    EXPECT_GE(widget->GetPosition().x, bar->GetToolRect(XCommandIds::GetId(37003)).GetRight());

    // The control going takes its window out of the bar.
    delete edit;
    // The item must go along with the control, or the bar would still refer to a destroyed window.
    EXPECT_EQ(hostedItems(), 0);
    // Changes the bar once more after the edit has gone, to show that it still works without the
    // hosted window.
    toolBar.ShowButton(37001, false);
    EXPECT_EQ(bar->FindTool(XCommandIds::GetId(37001)), nullptr);
}

TEST_F(XToolBarGuiTest, AWindowGoesWithTheEditItsBarHosts)
{
    QControl* edit = window->FindControl(1002);
    ASSERT_NE(edit, nullptr);
    // The edit belongs to the window but now sits in the bar, so destroying the window has to cope
    // with both ties.
    window->Bar().AddWindowControl(*edit);
    delete window;
    // The fixture's destructor deletes this pointer too; null makes that do nothing.
    window = nullptr;
}

TEST_F(XToolBarGuiTest, ADynamicPopUpOpenedTwiceShowsTheSecondFillOnly)
{
    wxAuiToolBar* bar = NativeBar();
    ASSERT_NE(bar, nullptr);
    wxUIActionSimulator mouse;
    const wxRect rect = bar->GetToolRect(XCommandIds::GetId(37003));
    const wxPoint middle = bar->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    {
        // Esc closes the first pop-up without a choice, so no command is recorded and the second
        // opening starts clean.
        const MenuSteps keys({Key(WXK_ESCAPE)});
        (void)mouse.MouseMove(middle);
        (void)mouse.MouseClick();
        ASSERT_TRUE(RunLoopUntil([this] { return fills == 1; }));
        // The next click must find the pop-up gone, not close it.
        ASSERT_TRUE(RunLoopUntil([&keys] { return keys.Closed(); })) << "the pop-up stayed open";
    }
    {
        // Up from the top lands on the last entry of the second fill.
        const MenuSteps keys({Key(WXK_UP), Key(WXK_RETURN)});
        (void)mouse.MouseClick();
        // The pointer has not moved since the first click, so the second opens the same button's
        // pop-up.
        ASSERT_TRUE(RunLoopUntil([this] { return !window->commands.empty(); }));
    }
    EXPECT_EQ(fills, 2);
    // 55555 + 1, an entry that the first fill did not have.
    EXPECT_EQ(window->commands, std::vector<int>{55556});
    const QToolBar::Entry* recent = window->Bar().Find(37003);
    ASSERT_NE(recent, nullptr);
    // The second fill replaces the first: adding to it would leave 1 + 2 = 3 entries.
    ASSERT_EQ(recent->entries.size(), 2u);
    EXPECT_EQ(std::string(recent->entries[0]->caption.GetText()), "Fill 2 entry 0");
}
} // namespace

namespace
{
TEST(XToolBarMainFrameGuiTest, ANamedBarIsAToolbarPaneOfTheFrame)
{
    FakeCommandHost host;
    ShownApplication shown;
    ProbeCmd detect("Detect Peaks", 37101);
    ProbeCmd match("Match Peaks", 37102, 16, 0);
    {
        // The -1 becomes a separator, which is why two commands make three tools and the second
        // command sits at index 2. The enclosing block ends the bar's life before the last check.
        QToolBar tools(std::make_unique<XToolBar>(*shown.frame, "Tools", 120), {37101, -1, 37102});
        wxAuiPaneInfo& pane = shown.frame->GetAuiManager().GetPane(XToolBar::PaneName(120));
        ASSERT_TRUE(pane.IsOk());
        EXPECT_TRUE(pane.IsToolbar());
        auto* bar = dynamic_cast<wxAuiToolBar*>(pane.window);
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->GetToolCount(), 3);
        EXPECT_EQ(bar->FindToolByIndex(1)->GetKind(), wxITEM_SEPARATOR);
        EXPECT_EQ(bar->FindToolByIndex(0)->GetLabel(), "Detect Peaks");

        // The frame's idle time gives the buttons their commands' states.
        EXPECT_TRUE(RunLoopUntil(
            [bar] { return bar->FindToolByIndex(2)->GetState() & wxAUI_BUTTON_STATE_DISABLED; }));
        EXPECT_FALSE(bar->FindToolByIndex(0)->GetState() & wxAUI_BUTTON_STATE_DISABLED);
        EXPECT_TRUE(bar->FindToolByIndex(2)->GetState() & wxAUI_BUTTON_STATE_DISABLED);
    }
    // Looked up again, because the pane seen above went with the bar. For an unknown name the
    // manager returns a pane that is not OK.
    EXPECT_FALSE(shown.frame->GetAuiManager().GetPane(XToolBar::PaneName(120)).IsOk());
}

TEST(XToolBarMainFrameGuiTest, AHiddenToolGivesBackItsRoomInTheRow)
{
    FakeCommandHost host;
    ShownApplication shown;
    ProbeCmd detect("Detect Peaks", 37101);
    ProbeCmd match("Match Peaks", 37102);
    ProbeCmd landmark("Landmark", 37103);
    wxAuiManager& aui = shown.frame->GetAuiManager();
    QToolBar tools(std::make_unique<XToolBar>(*shown.frame, "Tools", 120), {37101, 37102, 37103});
    QToolBar display(std::make_unique<XToolBar>(*shown.frame, "Display", 121), {37101, 37102});
    auto* left = dynamic_cast<wxAuiToolBar*>(aui.GetPane(XToolBar::PaneName(120)).window);
    auto* right = dynamic_cast<wxAuiToolBar*>(aui.GetPane(XToolBar::PaneName(121)).window);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The room between the two bars, once both are laid out in one row.
    const auto between = [&] { return right->GetPosition().x - left->GetRect().GetRight(); };
    ASSERT_TRUE(RunLoopUntil(
        [&] { return left->GetPosition().y == right->GetPosition().y && between() > 0; }));
    const int room = between();
    // Taken while the button shows. A width above zero ensures that hiding it really frees some
    // room.
    const int button = left->GetToolRect(XCommandIds::GetId(37103)).width;
    ASSERT_GT(button, 0);

    // The next bar moves up to the shrunk one and back again.
    tools.ShowButton(37103, false);
    // The right bar must follow by the button's width. With a gap of 2 and a button of 24, for
    // instance, a bar that stayed put would leave 26.
    EXPECT_TRUE(RunLoopUntil([&] { return between() == room; }))
        << "room " << room << " became " << between() << ", button " << button;
    tools.ShowButton(37103, true);
    EXPECT_TRUE(RunLoopUntil([&] { return between() == room; }))
        << "room " << room << " became " << between();
}

TEST(XToolBarMainFrameGuiTest, TheBarLayoutComesBackFromTheSettingsStore)
{
    FakeCommandHost host;
    ShownApplication shown;
    ProbeCmd detect("Detect Peaks", 37101);
    const std::filesystem::path file = OutputFolder() / "bar-layout-registry.xml";
    // A file left by an earlier run would make the first restore succeed, where nothing saved is
    // expected.
    std::filesystem::remove(file);
    NSettingsStore store(NFilePath(NFilePath::Empty(), NStr(file.c_str())));
    // The previous store is put back at the end, since this one is a local object and must not
    // stay installed after the test.
    NSettingsStore* previous = NSettingsStore::Install(&store);

    wxAuiManager& aui = shown.frame->GetAuiManager();
    QToolBar tools(std::make_unique<XToolBar>(*shown.frame, "Tools", 120), {37101});
    QToolBar display(std::make_unique<XToolBar>(*shown.frame, "Display", 121), {37101});
    EXPECT_FALSE(shown.frame->RestoreBarLayout()); // nothing saved yet
    // The layout to be saved: the second bar in row 1 and the first one hidden.
    aui.GetPane(XToolBar::PaneName(121)).Row(1).Position(0);
    aui.GetPane(XToolBar::PaneName(120)).Hide();
    aui.Update();
    ASSERT_TRUE(shown.frame->SaveBarLayout());

    // Undoes both settings, so that the values found after the restore can come from the store
    // alone.
    aui.GetPane(XToolBar::PaneName(121)).Row(0).Position(3);
    aui.GetPane(XToolBar::PaneName(120)).Show();
    aui.Update();
    // A bar the saved layout does not know keeps its place.
    QToolBar edit(std::make_unique<XToolBar>(*shown.frame, "Edit Peaks", 122), {37101});
    ASSERT_TRUE(shown.frame->RestoreBarLayout());
    EXPECT_EQ(aui.GetPane(XToolBar::PaneName(121)).dock_row, 1);
    EXPECT_FALSE(aui.GetPane(XToolBar::PaneName(120)).IsShown());
    EXPECT_TRUE(aui.GetPane(XToolBar::PaneName(122)).IsShown());

    // A layout that cannot be read changes nothing.
    ASSERT_TRUE(store.SetValue(RegistryKey::kCurrentUser, "CommandBars", "Layout", "garbage"));
    // Shown again although the last good layout hides it, so a restore that applied anything from
    // that layout would be noticed.
    aui.GetPane(XToolBar::PaneName(120)).Show();
    EXPECT_FALSE(shown.frame->RestoreBarLayout());
    EXPECT_TRUE(aui.GetPane(XToolBar::PaneName(120)).IsShown());
    NSettingsStore::Install(previous);
    std::filesystem::remove(file);
}

TEST(XToolBarMainFrameGuiTest, TheOptionsChangeTheTipsAndTheIconSizeAtOnce)
{
    FakeCommandHost host;
    ShownApplication shown;
    ProbeCmd detect("Detect Peaks", 37101);
    ProbeCmd match("Match Peaks", 37102);
    // The options are shared by the whole program. The test starts from the defaults and returns
    // to them at the end, so other tests are not affected.
    ToolBarOptions::Set(ToolBarOptions{});
    // Gives a shortcut for the first command alone; the empty text for the second must leave its
    // tip without brackets.
    ToolBarOptions::InstallShortcutText([](int number)
                                        { return number == 37101 ? "Ctrl+K" : ""; });
    QToolBar tools(std::make_unique<XToolBar>(*shown.frame, "Tools", 120), {37101, 37102});
    auto* bar = dynamic_cast<wxAuiToolBar*>(
        shown.frame->GetAuiManager().GetPane(XToolBar::PaneName(120)).window);
    ASSERT_NE(bar, nullptr);
    const auto tips = [bar]
    {
        return std::vector<std::string>{bar->FindToolByIndex(0)->GetShortHelp().utf8_string(),
                                        bar->FindToolByIndex(1)->GetShortHelp().utf8_string()};
    };
    EXPECT_EQ(tips(), (std::vector<std::string>{"Detect Peaks (Ctrl+K)", "Match Peaks"}));
    // Reads the first tool's icon width, 24 with large icons and 16 with small ones.
    const auto side = [](wxAuiToolBar* toolBar)
    { return toolBar->FindToolByIndex(0)->GetBitmapBundle().GetDefaultSize().x; };
    EXPECT_EQ(side(bar), 24);

    ToolBarOptions options;
    options.showShortcutsInTips = false;
    options.largeIcons = false;
    // Reaches bars that already exist: the test rebuilds nothing and goes on using the same native
    // bar.
    ToolBarOptions::Set(options);
    EXPECT_EQ(tips(), (std::vector<std::string>{"Detect Peaks", "Match Peaks"}));
    EXPECT_EQ(side(bar), 16);
    // The earlier false for shortcuts is still in this object, but with tips off the whole text is
    // empty, names included.
    options.showTips = false;
    options.largeIcons = true;
    ToolBarOptions::Set(options);
    EXPECT_EQ(tips(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(side(bar), 24);

    // A window's own bar keeps its small icons and plain tips.
    auto* panel = new wxPanel(shown.frame);
    auto peer = std::make_unique<XToolBar>(*panel);
    // Fetched before the peer is moved into the QToolBar, after which the local pointer is empty.
    wxAuiToolBar* ownBar = peer->GetBar();
    QToolBar own(std::move(peer), {37101});
    // Large icons are on and tips are off at this point, yet this bar has 16-pixel icons and the
    // bare command name, so the options do not apply to it.
    EXPECT_EQ(side(ownBar), 16);
    EXPECT_EQ(ownBar->FindToolByIndex(0)->GetShortHelp(), "Detect Peaks");
    ToolBarOptions::Set(ToolBarOptions{});
    ToolBarOptions::InstallShortcutText(nullptr);
}
} // namespace

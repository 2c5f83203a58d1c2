/*
 * Drives the main frame shell through start, sheet mode switches, shortcuts, customisation and
 * exit, with fakes for the native frame, its bars and its status bar. The fixture points the home
 * folders at a temporary folder and fills the command table; Start() then loads a menu, makes the
 * toolbars, makes the application and applies the sheet mode, in that order. The fakes keep what
 * the shell sends them, so a test acts through the shell or the application and then reads menu
 * nodes, toolbars, panes or files. Commands, the settings store and the environment are
 * process-wide, so the fixture puts them back or clears them when a test ends.
 */
#include "app/MainFrameGalvora.h"

#include "DockingFakes.h"
#include "FakeCommandHost.h"
#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "TempFolder.h"
#include "TestOutput.h"
#include "ViewFakes.h"
#include "app/ActionClipboard.h"
#include "app/Application.h"
#include "app/CommandTable.h"
#include "app/CursorTable.h"
#include "app/CustomizeDialog.h"
#include "app/ProgramVersion.h"
#include "app/StatusBarApplicationGalvora.h"
#include "base/NString.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "display/PaneGelHost.h"
#include "display/PaneStatusHost.h"
#include "platform/NSettingsStore.h"
#include "platform/SystemServices.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "prefs/SharedCategoryData.h"
#include "project/NWorkspace.h"
#include "project/ProjectGelHost.h"
#include "resources/AcceleratorResources.h"
#include "resources/MenuResources.h"
#include "ui/QBaseWindow.h"
#include "ui/QMenuBar.h"
#include "ui/QMessage.h"
#include "ui/QStatusBarPeer.h"
#include "ui/QWindowContainer.h"
#include "ui/ToolBarOptions.h"
#include "view/QViewServices.h"
#include "workspace/NWorkspaceWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
std::string Str(const NBaseString& text)
{
    // Copies by length and not up to a terminator, so the result has as many bytes as the source
    // text reports.
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

/// A menu bar over a menu resource, as the native bar would hold it.
class TemplateMenuBar : public QMenuBar::Peer
{
public:
    // The address of a node serves as the opaque Popup or Control handle. Nodes therefore live
    // behind unique_ptr: when a vector grows or loses an entry, the pointers move but the
    // remaining nodes do not, and their handles stay valid.
    struct Node
    {
        std::string caption;
        int number = -1;
        bool enabled = true;
        bool checked = false;
        bool popup = false;
        // Kept apart from the caption, so that a test can read the key text alone; empty until
        // SetShortcutText() is called.
        std::string shortcut;
        std::vector<std::unique_ptr<Node>> entries;
    };

    // Builds nodes of its own from the resource, so removals, captions and checks never reach the
    // template, and the next load of the same menu starts from unedited entries.
    explicit TemplateMenuBar(const MenuTemplate& menu)
    {
        for (const MenuEntry& entry : menu.entries)
            m_top.push_back(Make(entry));
    }

    int GetTopCount() override { return int(m_top.size()); }
    QMenuBar::Popup GetTopPopup(int index) override
    {
        return reinterpret_cast<QMenuBar::Popup>(m_top[std::size_t(index)].get());
    }
    int GetCount(QMenuBar::Popup popup) override { return int(AsNode(popup)->entries.size()); }
    QMenuBar::Control GetControl(QMenuBar::Popup popup, int index) override
    {
        return reinterpret_cast<QMenuBar::Control>(
            AsNode(popup)->entries[std::size_t(index)].get());
    }
    // A pop-up is the same node under both handle types, so a cast is enough to turn the control
    // into its pop-up. Null tells the caller that the control is a plain entry or a separator.
    QMenuBar::Popup GetPopup(QMenuBar::Control control) override
    {
        Node* node = AsNode(control);
        return node->popup ? reinterpret_cast<QMenuBar::Popup>(node) : nullptr;
    }
    int GetNumber(QMenuBar::Control control) override { return AsNode(control)->number; }
    NString GetCaption(QMenuBar::Control control) override
    {
        return NString(AsNode(control)->caption.c_str());
    }
    void SetEnabled(QMenuBar::Control control, bool enabled) override
    {
        AsNode(control)->enabled = enabled;
    }
    void SetChecked(QMenuBar::Control control, bool checked) override
    {
        AsNode(control)->checked = checked;
    }
    bool IsChecked(QMenuBar::Control control) override { return AsNode(control)->checked; }
    void SetCaption(QMenuBar::Control control, const NBaseString& caption) override
    {
        AsNode(control)->caption = Str(caption);
    }
    void SetShortcutText(QMenuBar::Control control, const NBaseString& text) override
    {
        AsNode(control)->shortcut = Str(text);
    }
    // Erasing the node destroys everything below it too, so neither this handle nor one from its
    // subtree may be used afterwards. The search ends at the first hit.
    void Remove(QMenuBar::Control control) override
    {
        Node* node = AsNode(control);
        for (auto& top : m_top)
            if (RemoveFrom(*top, node))
                return;
    }

    /// The captions of a top-level pop-up's entries ("|" for a separator).
    std::vector<std::string> Entries(const std::string& top) const
    {
        // Only direct entries are listed: a nested pop-up appears as its caption, without its own
        // entries. An unknown top-level caption gives an empty list.
        std::vector<std::string> out;
        for (const auto& node : m_top)
            if (node->caption == top)
                for (const auto& entry : node->entries)
                    out.push_back(entry->caption.empty() ? "|" : entry->caption);
        return out;
    }
    /// The entry of that number anywhere; null when none.
    const Node* Find(int number) const
    {
        // Searches depth first in menu order, so when a number is listed more than once the first
        // place wins.
        for (const auto& top : m_top)
            if (const Node* node = FindIn(*top, number))
                return node;
        return nullptr;
    }
    /// Whether a pop-up of that caption is anywhere in the bar.
    bool HasPopup(const std::string& caption) const
    {
        for (const auto& top : m_top)
            if (HasPopupIn(*top, caption))
                return true;
        return false;
    }

private:
    // Undoes the casts made in GetTopPopup(), GetControl() and GetPopup(). Both handle kinds carry
    // a node address, so one conversion serves both.
    static Node* AsNode(void* handle) { return reinterpret_cast<Node*>(handle); }
    // Copies the subtree recursively and keeps the order of the resource, so index i in the bar is
    // entry i of the template.
    static std::unique_ptr<Node> Make(const MenuEntry& entry)
    {
        auto node = std::make_unique<Node>();
        node->caption = entry.text;
        node->number = entry.number;
        // Taken from the kind and not from the number of children, so a pop-up without entries
        // still counts as one.
        node->popup = entry.kind == MenuEntry::Kind::Popup;
        for (const MenuEntry& child : entry.entries)
            node->entries.push_back(Make(child));
        return node;
    }
    static bool RemoveFrom(Node& parent, Node* node)
    {
        for (auto it = parent.entries.begin(); it != parent.entries.end(); ++it)
        {
            if (it->get() == node)
            {
                // The erase invalidates the iterator, so the loop must not go on; the true result
                // also ends the loops of the callers further up.
                parent.entries.erase(it);
                return true;
            }
            if (RemoveFrom(**it, node))
                return true;
        }
        return false;
    }
    static const Node* FindIn(const Node& parent, int number)
    {
        for (const auto& entry : parent.entries)
        {
            // Pop-ups get a number from the resource as well, so they are ruled out by their flag,
            // not by their number.
            if (!entry->popup && entry->number == number)
                return entry.get();
            if (const Node* found = FindIn(*entry, number))
                return found;
        }
        return nullptr;
    }
    static bool HasPopupIn(const Node& parent, const std::string& caption)
    {
        for (const auto& entry : parent.entries)
            if ((entry->popup && entry->caption == caption) || HasPopupIn(*entry, caption))
                return true;
        return false;
    }

    std::vector<std::unique_ptr<Node>> m_top;
};

/// A toolbar that records its tools and whether it shows.
class RecordingToolBar : public QToolBar::Peer
{
public:
    void Attach(QToolBar&) override {}
    // Keeps the address of the caller's entry and not a copy, so Numbers() reads the number the
    // entry has at that moment.
    void AddTool(QToolBar::Entry& entry) override { tools.push_back(&entry); }
    void AddComboBox(QToolBar::Entry&, int) override {}
    void AddWindow(QToolBar::Entry&, QControl&) override {}
    bool IsBar(const void* bar) const override { return bar == this; }
    void UpdateTool(QToolBar::Entry&) override {}
    // An entry that is not in the list is no error; nothing is erased then.
    void RemoveTool(QToolBar::Entry& entry) override { std::erase(tools, &entry); }
    // Replaces the whole list, so the order given here is the order that Numbers() reports.
    void RebuildTools(const std::vector<QToolBar::Entry*>& shown) override { tools = shown; }
    // The combo box methods keep nothing: items are dropped, texts are empty, and finding, adding
    // or asking for the selection answers -1.
    void SetComboItems(QToolBar::Entry&, const NStringArray&, int) override {}
    int FindComboItem(QToolBar::Entry&, const NBaseString&) override { return -1; }
    int AddComboItem(QToolBar::Entry&, const NBaseString&) override { return -1; }
    void DeleteComboItem(QToolBar::Entry&, int) override {}
    int GetComboSelection(QToolBar::Entry&) override { return -1; }
    void SetComboSelection(QToolBar::Entry&, int) override {}
    NString GetComboItemText(QToolBar::Entry&, int) override { return NString(); }
    void Show(bool show) override { shown = show; }
    void SetWidth(int) override {}
    // A fixed size, so that docking does not depend on fonts or on how many tools were added.
    QPoint GetSize() override { return QPoint(200, 24); }
    void Redraw() override {}
    void DockAt(const QPoint&) override {}

    std::vector<int> Numbers() const
    {
        std::vector<int> out;
        for (const QToolBar::Entry* entry : tools)
            out.push_back(entry->number);
        return out;
    }

    // Not owned; the entries must live as long as they are listed here.
    std::vector<QToolBar::Entry*> tools;
    // Starts as true, so a test that reads false knows that Show(false) has been called.
    bool shown = true;
};

/// The native frame: its menu bar over the menu resources, its toolbars and its layout.
class FakeFrame : public MainFrameGalvora::Frame
{
public:
    // Returns false for an unknown identifier before anything has changed, so the old menu and its
    // peer stay in use.
    bool LoadMenu(int identifier) override
    {
        const MenuTemplate* menu = MenuResources::Find(identifier);
        if (menu == nullptr)
            return false;
        // Only loads that succeed are noted: the last element is the menu now shown, and the size
        // tells whether a step loaded one again.
        menus.push_back(identifier);
        // There may be no application yet, since Start() loads menu 104 before it calls
        // CreateApplication(). Then only the fake bar is built.
        QMenuBar* menuBar =
            QApplication::Get() != nullptr ? &QApplication::Get()->GetMenuBar() : nullptr;
        // The old peer must be detached first, because the assignment to bar below destroys it and
        // the menu bar would be left pointing to a dead object.
        if (menuBar != nullptr)
            menuBar->SetPeer(nullptr);
        bar = std::make_unique<TemplateMenuBar>(*menu);
        if (menuBar != nullptr)
        {
            menuBar->SetPeer(bar.get());
            menuBar->Replay();
        }
        return true;
    }
    // The caller owns the peer and the map keeps only a raw pointer, which is good as long as the
    // toolbar lives. After a second start the new peer takes the place of the old one under the
    // same title.
    std::unique_ptr<QToolBar::Peer> MakeToolBarPeer(const NBaseString& title, int) override
    {
        auto peer = std::make_unique<RecordingToolBar>();
        toolBars[Str(title)] = peer.get();
        return peer;
    }
    bool RestoreBarLayout() override { return savedLayout; }
    void DockToolBarsInRow() override { ++rows; }
    bool SaveBarLayout() override
    {
        // Counts the attempts, including those whose write to the store then fails.
        ++saves;
        // As the native frame keeps its layout, when a store is given.
        return layoutStore == nullptr ||
               layoutStore->SetValue(1, NStr("CommandBars"), NStr("Layout"), NStr("bars"));
    }

    std::vector<int> menus;
    std::unique_ptr<TemplateMenuBar> bar;
    std::map<std::string, RecordingToolBar*> toolBars;
    // The answer of RestoreBarLayout(). While it is false the shell has no layout to restore and
    // docks the bars in a row, which the counter below notes.
    bool savedLayout = false;
    int rows = 0;
    int saves = 0;
    // When null, SaveBarLayout() succeeds without writing. With a store, its result is that of the
    // write, which is how a test makes keeping the layout fail.
    NSettingsStore* layoutStore = nullptr; // not owned
};

/// A status bar that keeps its panes.
class RecordingStatusBar : public QStatusBarPeer
{
public:
    // Valid indices are 0 to 5, matching the arrays below. Text for any other pane has to be
    // dropped by the status bar class before it gets here, which the status bar test tries with
    // pane 6.
    int GetPaneCount() const override { return 6; }
    void SetPane(int index, const NBaseString& text, bool visible) override
    {
        texts[std::size_t(index)] = Str(text);
        shown[std::size_t(index)] = visible;
    }
    void SetPaneTooltip(int index, const NBaseString& text) override
    {
        tips[std::size_t(index)] = Str(text);
    }
    // Keeps the handler so that a test can call it by hand, as the native bar would when the
    // pointer is over it.
    void SetHoverHandler(std::function<void()> handler) override { hover = std::move(handler); }

    std::string texts[6];
    bool shown[6] = {};
    std::string tips[6];
    std::function<void()> hover;
};

/// A window that may refuse to close.
class ClosableWindow : public QBaseWindow
{
public:
    ClosableWindow() : QBaseWindow(nullptr) {}
    bool CanClose() override
    {
        // Counts the questions, so a test can tell that a window was asked, and not asked again,
        // during one exit.
        ++asked;
        return closable;
    }
    void CloseWindow() override {}

    bool closable = true;
    int asked = 0;
};

/// A sheet of one kind, as the image area will give it.
class SheetHost : public FakeCommandHost
{
public:
    Sheet* GetCurrentSheet() override { return current; }
    int GetSheetKind(Sheet& sheet) override { return sheet.kind; }
    bool IsDetectionWindowOpen() override { return detectionWindow; }

    // Null means that no sheet is current. The host only points to the sheet, so the test must
    // keep it alive for as long as it is set.
    Sheet* current = nullptr;
    // With a sheet of kind 1 this decides between application mode 2 (false) and mode 8 (true).
    bool detectionWindow = false;
};

/// A command target that notes what reaches it.
class RecordingTarget : public QCommander
{
public:
    explicit RecordingTarget(QCommander* parent) : QCommander(parent) {}
    // Notes the number and reports the message as handled, so a test sees which command a key sent
    // without needing its effect.
    bool DoCommand(QMessage& message) override
    {
        numbers.push_back(message.number);
        return true;
    }
    std::vector<int> numbers;
};

/// The shell over the fake frame, with its preference files in a folder of the test.
class MainFrameGalvoraTest : public ::testing::Test
{
protected:
    // The environment is changed before any test body runs, so that the shell finds its preference
    // folders below the temporary folder and not in the home of whoever runs the tests.
    MainFrameGalvoraTest()
    {
        Remember("HOME", m_temp.Path());
        Remember("XDG_CONFIG_HOME", m_temp / "config");
        // The command manager is a single instance for the whole process; it is emptied first so
        // that the table is not built on top of commands left from another test.
        NCommandManager::Instance().DeleteAllCommands();
        BuildCommandTable();
    }
    // The order matters. The shell goes first, while the frame, status bar, store and commands it
    // works with still exist. The store from before is installed again next, because m_store is
    // destroyed as a member right after this body. The environment comes last.
    ~MainFrameGalvoraTest() override
    {
        m_shell.reset();
        // m_store is set only by UseStore(), so a test that never called it leaves the installed
        // store alone.
        if (m_store != nullptr)
            (void)NSettingsStore::Install(m_previousStore);
        NCommandManager::Instance().DeleteAllCommands();
        for (const auto& [name, value] : m_environment)
        {
            // A variable that did not exist is removed again and not set to an empty value, since
            // programs can tell the two apart.
            if (value.has_value())
                (void)setenv(name.c_str(), value->c_str(), 1);
            else
                (void)unsetenv(name.c_str());
        }
    }

    // Can run again in one test for a restart, provided m_shell was reset before: the assignment
    // would otherwise build the new shell while the old one is still alive. A failed ASSERT
    // returns from this method only, not from the test that called it.
    void Start()
    {
        m_shell = std::make_unique<MainFrameGalvora>(m_frame, m_statusBar);
        ASSERT_TRUE(m_frame.LoadMenu(104));
        ASSERT_TRUE(m_shell->CreateToolBars());
        m_shell->CreateApplication();
        ASSERT_TRUE(m_shell->UpdateSheetMode());
    }
    // Needs a running application. After a Close() that succeeded GetApplication() is null, so
    // this must not be called until the next Start().
    Application& App() { return *m_shell->GetApplication(); }
    std::string UserFile() const { return m_temp / "config/Spexia/UserSpexia30.xml"; }
    std::string ApplicationFile() const { return m_temp / "config/Spexia/Spexia3.xml"; }
    // Looks up the title with at(), so an unknown one throws instead of adding a null entry to the
    // map.
    RecordingToolBar& Bar(const std::string& title) { return *m_frame.toolBars.at(title); }
    /// A store over file, installed for the rest of the test in place of any before.
    NSettingsStore& UseStore(const std::string& file)
    {
        auto store =
            std::make_unique<NSettingsStore>(NFilePath(NFilePath::Empty(), NStr(file.c_str())));
        NSettingsStore* replaced = NSettingsStore::Install(store.get());
        // Only the first call sees the store from before the test. A later call gets back the
        // fixture's own store, which the assignment to m_store destroys, so it must not be
        // remembered.
        if (m_store == nullptr)
            m_previousStore = replaced;
        // The old store is destroyed only now, when the new one is already installed, so the
        // installed pointer never refers to a dead store.
        m_store = std::move(store);
        return *m_store;
    }

    // Members are destroyed in reverse order: the folder is declared first and so outlives all the
    // others, and the shell comes after the frame and status bar that it was given.
    TempFolder m_temp;
    FakeFrame m_frame;
    RecordingStatusBar m_statusBar;
    FakeRootPanePeerFactory m_rootPanes; // the image area's window
    std::unique_ptr<MainFrameGalvora> m_shell;

private:
    void Remember(const std::string& name, const std::string& value)
    {
        // The old value has to be copied before setenv() runs, because the pointer from getenv()
        // need not stay valid after that.
        const char* old = std::getenv(name.c_str());
        m_environment.emplace_back(name,
                                   old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        (void)setenv(name.c_str(), value.c_str(), 1);
    }

    // The name with its earlier value; nullopt means that the variable was not set at all.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_environment;
    std::unique_ptr<NSettingsStore> m_store;
    NSettingsStore* m_previousStore = nullptr;
};
} // namespace

TEST_F(MainFrameGalvoraTest, NoSheetShowsMenu441AndHidesTheSheetTools)
{
    Start();
    EXPECT_EQ(App().GetApplicationMode(), 1);
    // Start() itself loads 104, so finding 441 at the back shows that the shell changed the menu
    // on its own account for the missing sheet.
    EXPECT_EQ(m_frame.menus.back(), 441);
    EXPECT_EQ(m_frame.bar->Entries("&Tools"),
              (std::vector<std::string>{"&Options...", "Customize..."}));
    // The about entry is worded at start-up; the entries without a command stay disabled.
    ASSERT_NE(m_frame.bar->Find(7201), nullptr);
    EXPECT_EQ(m_frame.bar->Find(7201)->caption, "&About Spexia 3.0.2");
    // Nodes of the fake bar start enabled, so the false read below for 6708 can only have been set
    // through the peer.
    App().UpdateCommands();
    ASSERT_NE(m_frame.bar->Find(6708), nullptr);
    EXPECT_FALSE(m_frame.bar->Find(6708)->enabled);

    // "Landmark" is hidden from the tools; 20009 and 20010 add no button.
    EXPECT_EQ(Bar("Tools").Numbers(), (std::vector<int>{20001, 20005, 20002, 20003, 20007}));
    EXPECT_TRUE(Bar("Tools").shown);
    EXPECT_TRUE(Bar("Display").shown);
    EXPECT_EQ(Bar("Edit Peaks").Numbers(), (std::vector<int>{20015, 20016}));
    EXPECT_FALSE(Bar("Edit Peaks").shown);
    EXPECT_FALSE(Bar("Detect And Match Peaks").shown);
    // The first run docks the bars in one row; a saved layout would win.
    EXPECT_EQ(m_frame.rows, 1);
    EXPECT_EQ(App().GetMouseModeNumber(), 20001);
}

TEST_F(MainFrameGalvoraTest, EveryModeSwitchAppliesTheMenuEditsAndResetsTheMouseMode)
{
    Start();
    SheetHost host;
    Sheet runs;
    runs.kind = 1;
    Sheet pool;
    pool.kind = 3;
    struct Case
    {
        const char* name;
        Sheet* sheet;
        bool detectionWindow;
        int mode;
        int menu;
        bool detectBar;
    };
    // Each row has another mode than the row before it, starting from mode 1 after Start(): 1, 2,
    // 8, 1, 2. That is needed because a switch to the mode already set does nothing. Modes 2 and 8
    // share menu 104, so the menu alone would not tell them apart.
    const Case cases[] = {
        {"SheetOfRuns", &runs, false, 2, 104, true},
        {"DetectionWindowOpen", &runs, true, 8, 104, true},
        {"ImagePool", &pool, false, 1, 441, false},
        {"RunsAgain", &runs, false, 2, 104, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.current = c.sheet;
        host.detectionWindow = c.detectionWindow;
        // Moves away from the default first, so that finding 20001 and kind 0 after the switch
        // proves a reset and not just an untouched value.
        App().SetMouseMode(20005, 1);
        ASSERT_TRUE(m_shell->UpdateSheetMode());
        EXPECT_EQ(App().GetApplicationMode(), c.mode);
        EXPECT_EQ(m_frame.menus.back(), c.menu);
        EXPECT_EQ(m_shell->GetMenuId(), c.menu == 441 ? 441 : 104);
        EXPECT_EQ(App().GetMouseModeNumber(), 20001);
        EXPECT_EQ(App().GetMouseModeKind(), 0);
        EXPECT_EQ(Application::GetMouseModeCursorEntry(App().GetMouseModeKind()), 5);
        EXPECT_FALSE(m_frame.bar->HasPopup("Test"));
        EXPECT_FALSE(m_frame.bar->HasPopup("&Combine Images"));
        // A freshly loaded menu carries the captions of the resource again, so the about text has
        // to be set anew after each load.
        EXPECT_EQ(m_frame.bar->Find(7201)->caption, "&About Spexia 3.0.2");
        EXPECT_EQ(Bar("Detect And Match Peaks").shown, c.detectBar);
        EXPECT_FALSE(Bar("Edit Peaks").shown);
        const std::vector<int> tools = Bar("Tools").Numbers();
        EXPECT_EQ(std::find(tools.begin(), tools.end(), 20008) != tools.end(), c.mode != 1);
    }
    // The same mode again changes nothing.
    App().SetMouseMode(20005, 1);
    // Counts the loads before the repeated call: an equal count afterwards shows that no menu was
    // loaded, and the mouse mode 20005 that no reset took place.
    const std::size_t loads = m_frame.menus.size();
    ASSERT_TRUE(m_shell->UpdateSheetMode());
    EXPECT_EQ(m_frame.menus.size(), loads);
    EXPECT_EQ(App().GetMouseModeNumber(), 20005);
}

TEST_F(MainFrameGalvoraTest, ShowingAToolbarTheModeForbidsIsRefusedWithAMessage)
{
    Start();
    SheetHost host;
    Sheet runs;
    runs.kind = 1;
    host.current = &runs;
    ASSERT_TRUE(m_shell->UpdateSheetMode());
    MessageRecorder boxes;
    QToolBar* editPeaks = m_shell->FindToolBar(MainFrameGalvora::kEditPeaksBar);
    ASSERT_NE(editPeaks, nullptr);
    // The call returns true even though the bar stays hidden; the refusal shows only in the
    // message and in the bar's state.
    ASSERT_TRUE(m_shell->ApplySheetMode(editPeaks, true));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Customize Toolbar");
    EXPECT_EQ(boxes.Messages()[0].text,
              "Impossible to change 'Edit Peaks' visibility in this sheet mode");
    EXPECT_FALSE(Bar("Edit Peaks").shown);

    // An allowed bar that the user hides stays hidden through later switches.
    QToolBar* detect = m_shell->FindToolBar(MainFrameGalvora::kDetectAndMatchBar);
    // Hiding an allowed bar raises no message, which is why the count at the end is still 1.
    ASSERT_TRUE(m_shell->ApplySheetMode(detect, false));
    EXPECT_FALSE(Bar("Detect And Match Peaks").shown);
    // Leaving the sheet and coming back makes two real mode switches. The second goes to a mode
    // that allows this bar, so only the user's own choice keeps it hidden.
    host.current = nullptr;
    ASSERT_TRUE(m_shell->UpdateSheetMode());
    host.current = &runs;
    ASSERT_TRUE(m_shell->UpdateSheetMode());
    EXPECT_FALSE(Bar("Detect And Match Peaks").shown);
    EXPECT_EQ(boxes.Messages().size(), 1u);
}

TEST_F(MainFrameGalvoraTest, ShortcutsSendTheFirstCommandOfTheirKey)
{
    Start();
    RecordingTarget target(&App());
    // Makes the recorder the receiver of commands, so that the keys below are noted here instead
    // of running in the application.
    target.MakeTarget();
    constexpr int kShift = AcceleratorEntry::kShift;
    constexpr int kCtrl = AcceleratorEntry::kCtrl;
    constexpr int kAlt = AcceleratorEntry::kAlt;
    struct Case
    {
        const char* name;
        int modifiers;
        int key;
        int sent; // -1: the key is not taken
    };
    const Case cases[] = {
        // Listed twice: the first (5434, "Select All Matches") wins over 5401.
        {"CtrlShiftA", kCtrl | kShift, 'A', 5434},
        {"ShiftDigitIsTheDigitKey", kShift, '1', 40190},
        {"CtrlDigit", kCtrl, '1', 20001},
        {"AltLetterReachesTheTable", kAlt, 'Z', 40678},
        {"AltShiftZ", kAlt | kShift, 'Z', 40679},
        {"CtrlShiftZRedoes", kCtrl | kShift, 'Z', 40259},
        {"PageDown", 0, 34, 6247},
        {"F5", 0, 116, 5441},
        {"NotListed", kCtrl, 'Q', -1},
        {"OtherModifiers", kCtrl | kAlt, 'A', -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        target.numbers.clear();
        // The return value and the recorded list have to agree. For Ctrl+Q, sent is -1, so false
        // and an empty list are expected; for F5 it is 5441, so true and exactly that one number.
        EXPECT_EQ(m_shell->RunAccelerator(c.modifiers, c.key), c.sent >= 0);
        EXPECT_EQ(target.numbers, c.sent >= 0 ? std::vector<int>{c.sent} : std::vector<int>{});
    }
    // Shift+E names 4601, which is no command: nothing can run it.
    EXPECT_EQ(AcceleratorResources::Lookup(AcceleratorResources::Find(283), kShift, 'E'), 4601);
    EXPECT_EQ(NCommandManager::Instance().FindCommand(4601), nullptr);
    EXPECT_EQ(NCommandManager::Instance().FindCommand(5401), nullptr);
    // The target is a local object, so commands must go to the application again before it is
    // destroyed.
    SetCommandTarget(&App());
}

TEST_F(MainFrameGalvoraTest, AssignedShortcutsRunTheirCommandsShowInTheMenusAndSurviveARestart)
{
    constexpr int kCtrl = AcceleratorEntry::kCtrl;
    constexpr int kCursorWindow = 6222;
    const std::string file = m_temp / "Registry.xml";
    auto store =
        std::make_unique<NSettingsStore>(NFilePath(NFilePath::Empty(), NStr(file.c_str())));
    // Installed before Start(), since the start is where assigned keys are read. The store from
    // before is kept by hand here, because this test replaces the store itself in the middle.
    NSettingsStore* previous = NSettingsStore::Install(store.get());
    Start();
    ASSERT_NE(m_frame.bar->Find(4401), nullptr);
    EXPECT_EQ(m_frame.bar->Find(4401)->shortcut, "Ctrl+O");
    EXPECT_EQ(m_frame.bar->Find(kCursorWindow)->shortcut, "");

    // As the dialog leaves with OK: the keys kept, then the frame's menus and bars again.
    ASSERT_TRUE(m_shell->GetShortcuts().Assign(kCtrl, 'K', kCursorWindow));
    // Ctrl+O belonged to 4401. Giving it away leaves that entry without a key text, while the
    // cursor window now has two keys and its menu entry shows the first one assigned, Ctrl+K.
    ASSERT_TRUE(m_shell->GetShortcuts().Assign(kCtrl, 'O', kCursorWindow));
    ASSERT_TRUE(m_shell->GetShortcuts().Save(*store));
    m_shell->ApplyCustomization();
    EXPECT_EQ(m_frame.bar->Find(kCursorWindow)->shortcut, "Ctrl+K");
    EXPECT_EQ(m_frame.bar->Find(4401)->shortcut, "");
    // The menu edits hold after the customisation.
    EXPECT_EQ(m_frame.bar->Find(7201)->caption, "&About Spexia 3.0.2");
    // Runs one key against a target made for this call only and gives the target back to the
    // application before the local one goes. A result of -1 means that the key was not taken, as
    // opposed to an empty list, which would mean taken but nothing sent.
    const auto runs = [this](int modifiers, int key)
    {
        RecordingTarget target(&App());
        target.MakeTarget();
        const bool taken = m_shell->RunAccelerator(modifiers, key);
        SetCommandTarget(&App());
        return taken ? target.numbers : std::vector<int>{-1};
    };
    EXPECT_EQ(runs(kCtrl, 'K'), std::vector<int>{kCursorWindow});
    EXPECT_EQ(runs(kCtrl, 'O'), std::vector<int>{kCursorWindow});

    // The next start reads the keys from the store, with every command made first as the
    // program does.
    m_shell.reset();
    BuildCommandTable();
    // A new store object over the same file shares no memory with the first, so the keys found
    // after this start have come through the file.
    store = std::make_unique<NSettingsStore>(NFilePath(NFilePath::Empty(), NStr(file.c_str())));
    (void)NSettingsStore::Install(store.get());
    Start();
    EXPECT_EQ(runs(kCtrl, 'K'), std::vector<int>{kCursorWindow});
    EXPECT_EQ(runs(kCtrl, 'O'), std::vector<int>{kCursorWindow});
    EXPECT_EQ(m_frame.bar->Find(kCursorWindow)->shortcut, "Ctrl+K");
    // Reset All gives the accelerator table back.
    m_shell->GetShortcuts().ResetAll();
    m_shell->ApplyCustomization();
    // Ctrl+O is back with 4401 from the accelerator table, and Ctrl+K, which was only ever an
    // assigned key, is no longer taken.
    EXPECT_EQ(runs(kCtrl, 'O'), std::vector<int>{4401});
    EXPECT_EQ(runs(kCtrl, 'K'), std::vector<int>{-1});
    // The shell has to go while the local store is still installed; the earlier store takes its
    // place before the local one is destroyed.
    m_shell.reset();
    (void)NSettingsStore::Install(previous);
}

TEST_F(MainFrameGalvoraTest, AnsweringNoToTheExitQuestionWritesNothing)
{
    Start();
    MessageRecorder boxes;
    // Buttons are numbered from kFirstButton, so adding one picks the second, "No". Without such a
    // call the recorder's default answer lets an exit go through, as the other tests rely on.
    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1);
    EXPECT_FALSE(m_shell->Close());
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Spexia");
    EXPECT_EQ(boxes.Messages()[0].text, "Do you really want to exit?");
    EXPECT_EQ(boxes.Messages()[0].detail, "Thank you for using Spexia.");
    EXPECT_EQ(boxes.Messages()[0].checkBox, NTaskDialogPresenter::kApplyToAll);
    EXPECT_EQ(boxes.Messages()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_NE(m_shell->GetApplication(), nullptr);
    // The state shows that no part of the shutdown had begun when the answer came.
    EXPECT_EQ(App().GetState(), QApplication::State::Initial);
    EXPECT_EQ(m_frame.saves, 0);
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
    EXPECT_FALSE(std::filesystem::exists(ApplicationFile()));
}

TEST_F(MainFrameGalvoraTest, ARefusingWindowKeepsTheProgramAsItWas)
{
    Start();
    auto* first = new ClosableWindow;
    auto* refusing = new ClosableWindow;
    refusing->closable = false;
    auto* windows = QWindowContainer::GetApplicationContainer();
    ASSERT_NE(windows, nullptr);
    windows->Register(first);
    // One window agrees and one refuses. A single refusal must keep both, so the container still
    // holds 2 windows and nothing has been saved.
    windows->Register(refusing);
    MessageRecorder boxes;
    EXPECT_FALSE(m_shell->Close());
    EXPECT_EQ(refusing->asked, 1);
    EXPECT_NE(m_shell->GetApplication(), nullptr);
    EXPECT_EQ(windows->GetWindows().GetCount(), 2);
    EXPECT_EQ(m_frame.saves, 0);
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
}

TEST_F(MainFrameGalvoraTest, ConfirmedExitKeepsTheLayoutAndWritesBothPreferenceFiles)
{
    Start();
    MessageRecorder boxes;
    EXPECT_TRUE(m_shell->Close());
    EXPECT_EQ(m_shell->GetApplication(), nullptr);
    EXPECT_EQ(QApplication::Get(), nullptr);
    EXPECT_EQ(m_frame.saves, 1);
    ASSERT_TRUE(std::filesystem::exists(UserFile()));
    ASSERT_TRUE(std::filesystem::exists(ApplicationFile()));
    // xmllint exits with 0 only if it could parse the file, so this checks that the written file
    // is well-formed and not just present.
    EXPECT_EQ(RunXmllint(UserFile()), 0);
    EXPECT_EQ(RunXmllint(ApplicationFile()), 0);
}

std::string ReadAll(const std::string& path)
{
    // Binary mode returns the bytes unchanged, which the exact comparisons of damaged files need.
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(MainFrameGalvoraTest, AFreshHomeOpensTheDefaultWorkspaceAndTheExitWritesIt)
{
    Start();
    NFilePath defaultPath;
    App().GetApplicationPreferences().GetDefaultWorkspacePath(defaultPath);
    const std::string workspaceFile = defaultPath.GetText();
    // rfind() with position 0 tests only the start of the text, so this asserts that the path
    // begins with the temporary folder before the test writes and removes files there.
    ASSERT_EQ(workspaceFile.rfind(m_temp.Path(), 0), 0u) << workspaceFile;
    EXPECT_EQ(GetWorkspace(), nullptr);
    MessageRecorder boxes;
    App().OpenStartupWorkspace();
    EXPECT_EQ(GetWorkspace(), &App().GetWorkspace());
    EXPECT_EQ(GetProjectsManager(), &App().GetProjectsManager());
    EXPECT_EQ(std::string(App().GetWorkspace().GetFileIdentity().GetPath().GetText()),
              workspaceFile);
    ASSERT_TRUE(std::filesystem::exists(workspaceFile));
    EXPECT_TRUE(boxes.Messages().empty());

    // The exit writes the workspace file again and keeps its path as the last workspace.
    std::filesystem::remove(workspaceFile);
    // The file was removed just before, so the one found afterwards must have been written by this
    // exit.
    ASSERT_TRUE(m_shell->Close());
    EXPECT_EQ(GetWorkspace(), nullptr);
    ASSERT_TRUE(std::filesystem::exists(workspaceFile));
    EXPECT_EQ(RunXmllint(workspaceFile), 0);
    EXPECT_NE(ReadAll(UserFile()).find(workspaceFile), std::string::npos);
}

namespace
{
/// A pane pinned to its edge from its making on; it only counts the requests to show it.
class PinnedPane : public FakeDockPane
{
public:
    using FakeDockPane::FakeDockPane;
    // Stays true even after Show(), so a check for a minimised pane succeeds every time and each
    // request to show it is counted.
    bool IsMinimized() override { return true; }
    void Show() override
    {
        ++shows;
        FakeDockPane::Show();
    }
    int shows = 0;
};

/// Docks every window as a pinned pane while it lives.
class PinningLayer : public DockLayer
{
public:
    QDockingManager::Pane* CreatePane(QBaseWindow& window, int side) override
    {
        // The layer owns the pane through the list; the pointer handed out is good only while the
        // layer lives.
        panes.push_back(std::make_unique<PinnedPane>(window, side));
        return panes.back().get();
    }
    PinnedPane* PaneOf(const QBaseWindow* window) const
    {
        // The cast relies on CreatePane() above, which puts nothing but PinnedPane objects into
        // the list. Null is returned for a window that was never docked here.
        for (const auto& pane : panes)
            if (pane->GetWindow() == window)
                return static_cast<PinnedPane*>(pane.get());
        return nullptr;
    }
};
} // namespace

// At start, with no sheet current, the minimised workspace pane is shown again (once as the
// window is made, once more).
TEST_F(MainFrameGalvoraTest, TheMinimisedWorkspacePaneShowsWhenNoSheetIsCurrent)
{
    // Made before Start() so that it is in place when the workspace window gets docked.
    PinningLayer layer; // every pane pinned to its edge
    Start();
    MessageRecorder boxes;
    App().OpenStartupWorkspace();
    EXPECT_EQ(CommandHost::Get().GetCurrentSheet(), nullptr);
    const PinnedPane* pane = layer.PaneOf(App().GetWorkspaceWindow());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->shows, 2);
    ASSERT_TRUE(m_shell->Close()); // the windows go while their panes exist
}

// The exit lets go of the copied actions.
TEST_F(MainFrameGalvoraTest, TheExitReleasesTheActionClipboard)
{
    Start();
    MessageRecorder boxes;
    // Setting even an empty list of nodes makes the clipboard count as filled, as the next
    // assertion confirms, so its being empty at the end is the work of the exit.
    ActionClipboard::SetNodes({});
    ASSERT_FALSE(ActionClipboard::IsEmpty());
    ASSERT_TRUE(m_shell->Close());
    EXPECT_TRUE(ActionClipboard::IsEmpty());
}

TEST_F(MainFrameGalvoraTest, SaveAllFollowsTheChangesOfTheWorkspaceWindow)
{
    Start();
    MessageRecorder boxes;
    App().OpenStartupWorkspace();
    NWorkspaceWindow* window = App().GetWorkspaceWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(NWorkspaceWindow::Get(), window);
    EXPECT_FALSE(CommandHost::Get().HasUnsavedChanges());
    // Sets the flag directly in place of a real edit. The command host reports what the window
    // says: true from here on, and false again once the workspace has been saved.
    window->SetModified(true);
    EXPECT_TRUE(CommandHost::Get().HasUnsavedChanges());
    ASSERT_TRUE(window->SaveWorkspace());
    EXPECT_FALSE(CommandHost::Get().HasUnsavedChanges());
    ASSERT_TRUE(m_shell->Close());
    EXPECT_EQ(NWorkspaceWindow::Get(), nullptr);
}

TEST_F(MainFrameGalvoraTest, ADamagedDefaultWorkspaceIsReportedAndKept)
{
    Start();
    NFilePath defaultPath;
    App().GetApplicationPreferences().GetDefaultWorkspacePath(defaultPath);
    const std::filesystem::path damaged = defaultPath.GetText();
    // In a fresh home the folder need not exist yet, and opening the stream below would then fail.
    std::filesystem::create_directories(damaged.parent_path());
    // Cut off inside the Projects start tag, so no XML parser can accept it.
    const std::string bytes = "<Workspace><Version>17</Version><Projects";
    std::ofstream(damaged, std::ios::binary) << bytes;

    MessageRecorder boxes;
    App().OpenStartupWorkspace();
    ASSERT_FALSE(boxes.Messages().empty());
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
    // The program goes on with a new workspace in the same folder, so that neither opening nor the
    // exit writes over the damaged file.
    const std::filesystem::path beside = damaged.parent_path() / "Experiment3_1.mws";
    EXPECT_EQ(std::string(App().GetWorkspace().GetFileIdentity().GetPath().GetText()),
              beside.string());
    EXPECT_TRUE(std::filesystem::exists(beside));
    ASSERT_TRUE(m_shell->Close());
    // Compared after the exit, because that is when the open workspace is written: it has to go to
    // the new path and leave the damaged bytes alone.
    EXPECT_EQ(ReadAll(damaged), bytes);
    EXPECT_NE(ReadAll(UserFile()).find(beside.string()), std::string::npos);
}

TEST_F(MainFrameGalvoraTest, AWorkspaceThatCannotBeWrittenKeepsTheProgramOpen)
{
    Start();
    MessageRecorder boxes;
    App().OpenStartupWorkspace();
    const std::string workspaceFile = App().GetWorkspace().GetFileIdentity().GetPath().GetText();
    // A folder in the file's place makes the write fail.
    std::filesystem::remove(workspaceFile);
    // A write to this path cannot succeed while a folder has the name, whatever rights the user
    // running the tests has.
    std::filesystem::create_directory(workspaceFile);
    EXPECT_FALSE(m_shell->Close());
    EXPECT_NE(m_shell->GetApplication(), nullptr);
    // The exit question, the writer's own report, then why the program stays.
    ASSERT_GE(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages().back().kind, NMessageKind::Error);
    EXPECT_NE(boxes.Messages().back().text.find(workspaceFile), std::string::npos);
    // A failed workspace write must end the exit before the preferences are written.
    EXPECT_FALSE(std::filesystem::exists(UserFile()));

    // remove() also deletes an empty folder, which clears the cause, so the same shell can now
    // close normally.
    std::filesystem::remove(workspaceFile);
    EXPECT_TRUE(m_shell->Close());
    EXPECT_TRUE(std::filesystem::is_regular_file(workspaceFile));
}

TEST_F(MainFrameGalvoraTest, DamagedSettingsFilesSurviveAStartAndExitUnderNewNames)
{
    const std::string registry = m_temp / "config/Spexia/Registry.xml";
    Start();
    // A first run writes three well-formed files, which the test then damages. The settings store
    // is filled here explicitly; the two preference files come from the exit.
    ASSERT_TRUE(SaveCustomization(m_shell->GetShortcuts(), ToolBarOptions{}, UseStore(registry)));
    {
        // The inner block ends this recorder before the next one is made, so the messages of the
        // first exit do not count towards those of the second start.
        MessageRecorder boxes;
        ASSERT_TRUE(m_shell->Close());
    }
    // One stray '<', the last 40 bytes gone, a key of no root.
    std::string user = ReadAll(UserFile());
    user.insert(user.size() / 2, "<");
    const std::string application = ReadAll(ApplicationFile());
    const std::string settings =
        "<?xml version=\"1.0\"?><Registry><Key Root=\"9\" Path=\"CommandBars\"/></Registry>";
    std::ofstream(UserFile(), std::ios::binary | std::ios::trunc) << user;
    std::ofstream(ApplicationFile(), std::ios::binary | std::ios::trunc)
        << application.substr(0, application.size() - 40);
    std::ofstream(registry, std::ios::binary | std::ios::trunc) << settings;
    // Maps each file to the exact bytes it had when damaged, which its renamed copy must still
    // have at the end.
    const std::map<std::string, std::string> damaged = {
        {UserFile(), user},
        {ApplicationFile(), application.substr(0, application.size() - 40)},
        {registry, settings}};

    // The shell goes first, because UseStore() destroys the store of the first run.
    m_shell.reset();
    NSettingsStore& store = UseStore(registry);
    // Has to exist before Start(): three messages are expected by the time the start returns.
    MessageRecorder boxes;
    Start();
    // Each file is told once, with the name it now has.
    std::map<std::string, std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(m_temp / "config/Spexia"))
    {
        const std::string name = entry.path().filename().string();
        for (const auto& [file, bytes] : damaged)
        {
            // Registry.xml, for example, is looked for as a name that begins with
            // "Registry-damaged-". The test leaves the rest of the name open and takes it from the
            // folder.
            const std::string stem = std::filesystem::path(file).stem().string() + "-damaged-";
            if (name.rfind(stem, 0) == 0)
                kept[file] = entry.path().string();
        }
    }
    ASSERT_EQ(kept.size(), 3u);
    ASSERT_EQ(boxes.Messages().size(), 3u);
    for (const auto& [file, bytes] : damaged)
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadAll(kept[file]), bytes);
        // Looks for one message per file that names both the old and the new path. The quotes are
        // part of the search, so a longer path that merely begins or ends alike does not match.
        const auto told =
            std::count_if(boxes.Messages().begin(), boxes.Messages().end(),
                          [&](const MessageRecorder::Message& box)
                          {
                              return box.title == "Read XML" &&
                                     box.detail.find("'" + file + "'") != std::string::npos &&
                                     box.detail.find("'" + kept[file] + "'") != std::string::npos;
                          });
        EXPECT_EQ(told, 1);
    }
    // The store takes changes again; the exit writes the defaults in the files' places.
    EXPECT_TRUE(SaveCustomization(m_shell->GetShortcuts(), ToolBarOptions{}, store));
    ASSERT_TRUE(m_shell->Close());
    // Filtered by title, since the exit asks its own question through the same recorder. Still 3
    // means that the exit reported no file a second time.
    EXPECT_EQ(std::count_if(boxes.Messages().begin(), boxes.Messages().end(),
                            [](const MessageRecorder::Message& box)
                            { return box.title == "Read XML"; }),
              3);
    for (const auto& [file, bytes] : damaged)
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadAll(kept[file]), bytes);
        EXPECT_EQ(RunXmllint(file), 0);
    }
}

// The files the program writes name its organisation.
TEST(ProgramVersion, NamesTheOrganisation)
{
    SetProgramVersion(NStr("3.0.2"));
    NString version;
    NString company;
    GetProgramVersion(version);
    GetProgramCompany(company);
    SetProgramVersionInfo(NStr(""), NStr(""));
    EXPECT_STREQ(version.GetText(), "3.0.2.0");
    EXPECT_STREQ(company.GetText(), "Halvern");
}

TEST_F(MainFrameGalvoraTest, AFreshHomeHasThePermanentDescriptionCategoriesAndKeepsThem)
{
    Start();
    for (const char* name : {"Comment", "Instrument"})
    {
        const CategoryDataBase* category = App().GetUserPreferences().gelCategories.Find(NStr(name));
        ASSERT_NE(category, nullptr) << name;
        EXPECT_TRUE(category->IsPersistent()) << name;
    }
    MessageRecorder boxes;
    ASSERT_TRUE(m_shell->Close());
    const std::string categories = "/Preferences/Gel_Categories/Category";
    // The count rules out extra or doubled categories; the two checks below fix the order as well,
    // as XPath positions start at 1.
    EXPECT_EQ(RunXmllintXPath(UserFile(), "count(" + categories + ")"), "2");
    EXPECT_EQ(RunXmllintXPath(UserFile(), "string(" + categories + "[1]/Label)"), "Comment");
    EXPECT_EQ(RunXmllintXPath(UserFile(), "string(" + categories + "[2]/Label)"), "Instrument");
}

TEST_F(MainFrameGalvoraTest, TheIdentificationCategoryTakesTheEngineOfTheApplicationFile)
{
    Start();
    {
        MessageRecorder boxes;
        ASSERT_TRUE(m_shell->Close());
    }
    m_shell.reset();
    std::string application = ReadAll(ApplicationFile());
    const std::string element = "<DefaultAcEngineURL>";
    const std::size_t begin = application.find(element);
    ASSERT_NE(begin, std::string::npos) << application;
    // The next '<' after the start tag begins the end tag, so the text of the element lies between
    // the two. The start tag has 20 characters: if it begins at position b, the text runs from b +
    // 20 up to end, and may be empty.
    const std::size_t end = application.find('<', begin + element.size());
    ASSERT_NE(end, std::string::npos);
    application.replace(begin + element.size(), end - begin - element.size(),
                        "https://ids.example/find?");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the next start reads it.
    std::ofstream(ApplicationFile(), std::ios::binary | std::ios::trunc) << application;
    // The user's own file, which would keep the engine it was given, is not there yet.
    std::filesystem::remove(UserFile());

    Start();
    // The address has to arrive in two places: in the shared category and in the application
    // preferences checked below.
    const CategoryData* identification = SharedCategoryData::Find(NStr("Quorin Identification"));
    ASSERT_NE(identification, nullptr);
    EXPECT_STREQ(identification->externalEngine.GetText(), "https://ids.example/find?");
    EXPECT_STREQ(App().GetApplicationPreferences().identificationEngineUrl.GetText(),
                 "https://ids.example/find?");
}

TEST_F(MainFrameGalvoraTest, AToolbarLayoutThatCannotBeKeptIsToldAtExit)
{
    // The store's folder is a file: nothing can be written below it.
    const std::string folder = m_temp / "blocked";
    std::ofstream(folder) << "not a folder";
    // Set before Start() and only borrowed by the frame; the fixture owns the store.
    m_frame.layoutStore = &UseStore(folder + "/Registry.xml");
    Start();
    MessageRecorder boxes;
    // A layout that cannot be kept is only reported and does not stop the exit, unlike a workspace
    // that cannot be written.
    EXPECT_TRUE(m_shell->Close());
    const auto told =
        std::find_if(boxes.Messages().begin(), boxes.Messages().end(),
                     [](const MessageRecorder::Message& box) {
                         return box.text == "The toolbar layout cannot be kept for the next start.";
                     });
    ASSERT_NE(told, boxes.Messages().end());
    EXPECT_EQ(told->kind, NMessageKind::Error);
    // "File exists" is the system's text for making a folder where a file already has the name, so
    // the detail carries the real cause together with the path.
    EXPECT_EQ(told->detail, "'" + folder + "/Registry.xml': File exists");
}

TEST_F(MainFrameGalvoraTest, TheViewsFollowTheUsersPreferencesAndTheCursorTable)
{
    Start();
    ASSERT_NE(QViewServices::Get(), nullptr);
    EXPECT_TRUE(IsSelectionOutlinerOn());
    EXPECT_FALSE(AreMassSpectraVertical());
    // The fields are changed directly and nothing is notified, so the two functions must read the
    // preferences at each call to see the new values.
    App().GetUserPreferences().selectionOutliner = false;
    App().GetUserPreferences().lcms.axisInverted = true;
    EXPECT_FALSE(IsSelectionOutlinerOn());
    EXPECT_TRUE(AreMassSpectraVertical());
    // A cell drag shows the table's cursors and puts back the one it found.
    const QCursor::State before = SetViewCursor(7);
    ASSERT_NE(GetTableCursor(7), nullptr);
    EXPECT_EQ(QCursor::GetCurrent(), GetTableCursor(7));
    (void)QCursor::Restore(before);
    EXPECT_EQ(QCursor::GetCurrent(), before.cursor);

    MessageRecorder boxes;
    ASSERT_TRUE(m_shell->Close());
    EXPECT_EQ(QViewServices::Get(), nullptr);
    // The preference was set to false above, so true here shows that the functions no longer look
    // at the preferences of the closed application.
    EXPECT_TRUE(IsSelectionOutlinerOn()) << "without the application, the default";
}

TEST_F(MainFrameGalvoraTest, ThePanesReadOutsGoToTheStatusBarInTheUsersUnit)
{
    Start();
    PaneStatusHost& host = PaneStatusHost::Get();
    host.SetStatusText(PaneStatusHost::kMeasurePane, NStr("Delta 20[pix] 10[pix]"));
    // The measure pane is the last of the six, at index 5.
    EXPECT_EQ(m_statusBar.texts[5], "Delta 20[pix] 10[pix]");
    for (const int unit : {0, 1, 2})
    {
        App().GetUserPreferences().displayedUnit = unit;
        EXPECT_EQ(host.GetCoordinateUnit(), unit);
    }
    MessageRecorder boxes;
    ASSERT_TRUE(m_shell->Close());
    EXPECT_EQ(PaneStatusHost::Get().GetCoordinateUnit(), 1) << "without preferences, pixels";
    // Close() ends the application and with it the preferences, while reset() ends the shell. Only
    // after the second step must a text no longer reach the status bar, so the pane keeps its
    // earlier text.
    m_shell.reset();
    PaneStatusHost::Get().SetStatusText(PaneStatusHost::kMeasurePane, NStr("gone"));
    EXPECT_EQ(m_statusBar.texts[5], "Delta 20[pix] 10[pix]") << "the frame's host is gone";
}

TEST_F(MainFrameGalvoraTest, StatusBarHidesEmptyPanesButTheLast)
{
    Start();
    StatusBarApplicationGalvora& bar = m_shell->GetStatusBar();
    // The arguments follow the order of the first four panes: MS-Runs, peaks, matches,
    // annotations.
    bar.SetCounters(2, 1, 0, 3);
    EXPECT_EQ(m_statusBar.texts[0], "MS-Runs 2");
    EXPECT_EQ(m_statusBar.texts[1], "Peaks 1");
    EXPECT_EQ(m_statusBar.texts[2], "Matches 0");
    EXPECT_EQ(m_statusBar.texts[3], "Annotations 3");
    bar.SetPaneText(4, NStr("m/z 512.3"));
    EXPECT_TRUE(m_statusBar.shown[4]);
    // Pane 4 is emptied and therefore hidden, while pane 5 stays visible even without text, as the
    // last one does in every state checked here.
    bar.ClearCursorPanes();
    EXPECT_FALSE(m_statusBar.shown[4]);
    EXPECT_TRUE(m_statusBar.shown[5]);
    // Index 6 is one past the last pane and has to be ignored.
    bar.SetPaneText(6, NStr("outside"));

    // Without a current sheet the recount leaves only the last pane, empty.
    bar.SetStale();
    // Marking as stale only sets a flag; the recount happens here, and it replaces the counters
    // set by hand above.
    bar.UpdateIfStale();
    EXPECT_FALSE(bar.IsStale());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(m_statusBar.shown[i]) << i;
        EXPECT_EQ(m_statusBar.texts[i], "") << i;
    }
    EXPECT_TRUE(m_statusBar.shown[5]);
    ASSERT_TRUE(m_statusBar.hover);
    m_statusBar.hover();
    EXPECT_EQ(m_statusBar.tips[2], "");

    // With a sheet: the distinct MS-Runs and the selected peaks of the selected panes; no match
    // set, no matches.
    SheetHost host;
    Sheet runs;
    host.current = &runs;
    Gel first(1);
    Gel second(2);
    // Two panes share the first MS-Run, so that counting runs and counting panes give different
    // results.
    GelPane a(first);
    GelPane b(first);
    GelPane c(second);
    runs.panes = {&a, &b, &c};
    a.selectedPeaks = 3;
    b.selectedPeaks = 0;
    c.selectedPeaks = 40;
    struct Case
    {
        const char* name;
        bool a, b, c;
        const char* runsText;
        const char* peaksText;
    };
    // With all three selected the runs are the first and the second, giving 2, and the peaks are 3
    // + 0 + 40 = 43. In the last case only b is selected, so its run counts but the 3 peaks of
    // pane a do not.
    const Case cases[] = {
        {"NothingSelected", false, false, false, "MS-Runs 0", "Peaks 0"},
        {"TwoPanesOfOneRun", true, true, false, "MS-Runs 1", "Peaks 3"},
        {"TwoRuns", true, true, true, "MS-Runs 2", "Peaks 43"},
        {"UnselectedPanesNotCounted", false, true, false, "MS-Runs 1", "Peaks 0"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        a.selected = test.a;
        b.selected = test.b;
        c.selected = test.c;
        // The fields above are set directly, which tells the bar nothing; without this mark the
        // next call would leave the old counts in place.
        bar.SetStale();
        bar.UpdateIfStale();
        EXPECT_EQ(m_statusBar.texts[0], test.runsText);
        EXPECT_EQ(m_statusBar.texts[1], test.peaksText);
        EXPECT_EQ(m_statusBar.texts[2], "Matches 0");
        // A count of zero is still a text, such as "Peaks 0", so the four count panes are visible
        // as soon as a sheet is current.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(m_statusBar.shown[i]) << i;
    }
}

TEST(MenuResourceTables, WriteTheMenusAndShortcutsForComparison)
{
    // The program's own tables as text, for comparison from outside.
    std::ofstream out(OutputFolder() / "shell_menus.tsv");
    // A std::function held by name, because the lambda has to call itself for nested pop-ups,
    // which a plain auto lambda could not do. Each level adds its caption to the path, so an entry
    // of "&Tools" in menu 441 is written under "441/&Tools".
    std::function<void(const std::vector<MenuEntry>&, const std::string&)> write =
        [&](const std::vector<MenuEntry>& entries, const std::string& path)
    {
        for (const MenuEntry& entry : entries)
        {
            // A separator gets "|" in place of a caption, so its position shows in the text and
            // can be compared as well.
            if (entry.kind == MenuEntry::Kind::Separator)
                out << path << "\t|\n";
            else if (entry.kind == MenuEntry::Kind::Popup)
                write(entry.entries, path + "/" + entry.text);
            else
                out << path << '\t' << entry.text << '\t' << entry.number << '\n';
        }
    };
    for (const int id : {104, 441})
    {
        const MenuTemplate* menu = MenuResources::Find(id);
        ASSERT_NE(menu, nullptr) << id;
        write(menu->entries, std::to_string(id));
    }
    int count = 0;
    for (const AcceleratorEntry& entry : AcceleratorResources::Find(283))
    {
        out << "283\t" << entry.modifiers << '\t' << entry.key << '\t' << entry.number << '\n';
        ++count;
    }
    // Fixes the size of the accelerator table, so an entry lost or added by accident fails here
    // even if nobody compares the written file.
    EXPECT_EQ(count, 60);
}

TEST_F(MainFrameGalvoraTest, TheProgramsOneMSRunHostAnswersTheLeavesThePanesAndTheCommands)
{
    Start();
    GelHost& host = GelHost::Get();
    // One object has to serve both interfaces. Were they two hosts, the panes and the project
    // leaves could answer differently for the same run.
    EXPECT_NE(dynamic_cast<PaneGelHost*>(&host), nullptr) << "the peak layers follow the runs";
    EXPECT_NE(dynamic_cast<ProjectGelHost*>(&host), nullptr) << "the leaves answer for runs";
    EXPECT_NE(host.GetClickCommand(GelHost::Click::DeletePeak), nullptr);
    // Must do nothing while a host is present; replacing it would take the click commands and the
    // pane interface away from the program.
    ProjectGelHost::InstallIfNone();
    EXPECT_EQ(&GelHost::Get(), &host) << "the first leaf keeps the program's host";
    MessageRecorder boxes;
    ASSERT_TRUE(m_shell->Close());
}

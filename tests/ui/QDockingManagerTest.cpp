/*
 * Checks how the docking manager stores its table of window kinds as XML and how it places,
 * groups, hides and expands panes. The first tests use a manager alone: they feed it XML text, or
 * read back what it wrote, and compare its entries with the defaults. The later ones give the
 * manager a fake layer that carries out requests on simple pane objects and logs them as text,
 * while toolkit events are played in through Notify. The log shows what the manager asked for, the
 * fake panes show the resulting state, and the test windows count what they were told. A pane's
 * fields must be set before its event is sent, because an event reports something the toolkit has
 * already done.
 */
#include "ui/QDockingManager.h"

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "ui/QApplication.h"
#include "ui/QDockingManager_HiddenDockingState.h"
#include "ui/QWindowContainer.h"

#include "FakePopUpMenu.h"
#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The expected table entry of one kind; its place in the array is the kind's number.
struct KindRow
{
    const char* element; // the sub-list's element name
    int side;
    int state;
    bool attached;
};

// The kinds in table order with their saved names and defaults.
const KindRow kDefaults[QDockingManager::kKindCount] = {
    {"Workspace_Window", 1, 1, true},   {"Text_Report", 3, 1, true},
    {"Graphical_Report", 2, 1, true},   {"Adjust_Contrast", 1, 1, true},
    {"Chromatogram_Report", 2, 1, true}, {"Mass_Spectra_Report", 3, 1, true},
    {"Cursor_Information", 1, 1, true},
};

// The name becomes the element: SubList("Text_Report", "x") gives <Text_Report>x</Text_Report>.
// Nothing is escaped, so values may carry markup of its own.
std::string SubList(const char* name, const std::string& values)
{
    return std::string("<") + name + ">" + values + "</" + name + ">";
}

// Takes attached as a number because the file stores it as 0 or 1.
std::string Values(int direction, int state, int attached)
{
    return "<Direction>" + std::to_string(direction) + "</Direction><State>" +
           std::to_string(state) + "</State><Is_Attached>" + std::to_string(attached) +
           "</Is_Attached>";
}

/// xmllint --xpath's answer for the file at path, without its line end; "" when it fails.
std::string XPath(const std::string& query, const std::string& path)
{
    std::string output;
    // The query stands in double quotes for the shell, so strings inside it must use single
    // quotes; the path stands in single quotes and must not contain one.
    if (RunShell("xmllint --xpath \"" + query + "\" '" + path + "'", output) != 0)
        return "";
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

/// Reads "<Preferences>" + body + "</Preferences>" into manager.
void Read(QDockingManager& manager, const std::string& body)
{
    NInputXML reader;
    const std::string text = "<Preferences>" + body + "</Preferences>";
    // A failed ASSERT_TRUE returns from this helper alone; the calling test goes on and then fails
    // at its own checks.
    ASSERT_TRUE(reader.OpenText(NStr(text.c_str()), NTagName(NStr("Preferences")), NStr("test"),
                                true));
    manager.ReadDockingState(reader);
    // Reading must leave the reader at the element where it began, so that whoever reads next from
    // it starts at the right place.
    EXPECT_TRUE(HasNameIgnoringCase(reader.GetNode(), NTagName(NStr("Preferences"))));
}

// The trace adds the kind's name to a failure, which matters as most callers check several kinds
// in a loop.
void ExpectEntry(const QDockingManager& manager, int kind, int side, int state, bool attached)
{
    SCOPED_TRACE(QDockingManager::GetKindName(kind));
    EXPECT_EQ(manager.GetEntry(kind).side, side);
    EXPECT_EQ(manager.GetEntry(kind).state, state);
    EXPECT_EQ(manager.GetEntry(kind).attached, attached);
}
} // namespace

// Writes an untouched manager to a file and examines it with xmllint, a parser independent of the
// program's own reader.
TEST(QDockingManager, WritesTheDockingListWithEveryKindsDefaults)
{
    TempFolder folder;
    const std::string path = folder / "prefs.xml";
    QDockingManager manager;
    NOutputXML writer(NTagName(NStr("Preferences")));
    manager.WriteDockingState(writer);
    ASSERT_TRUE(writer.Save(NFilePath(NFilePath::Empty(), NStr(path.c_str()))));

    // A negative answer means that the tool could not be run, so the test is skipped; other
    // non-zero answers fail it.
    const int lint = RunXmllint(path);
    if (lint < 0)
        GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(lint, 0);

    EXPECT_EQ(XPath("count(/Preferences/Docking/*)", path), "7");
    for (int kind = 0; kind < QDockingManager::kKindCount; ++kind)
    {
        const KindRow& row = kDefaults[kind];
        SCOPED_TRACE(row.element);
        // XPath counts from 1, so kind 0 is the first element. Position and name are tested
        // together, which fixes the order of the sub-lists as well as their spelling.
        const std::string node = std::string("/Preferences/Docking/*[") +
                                 std::to_string(kind + 1) + "][name()='" + row.element + "']";
        const std::string expected = std::to_string(row.side) + "," + std::to_string(row.state) +
                                     "," + (row.attached ? "1" : "0");
        // Joins the three values and the number of children into one string. For kind 1 the answer
        // must be "3,1,1,3": bottom side 3, state 1, attached, and exactly three child elements.
        const std::string query = "concat(" + node + "/Direction, ',', " + node + "/State, ',', " +
                                  node + "/Is_Attached, ',', count(" + node + "/*))";
        EXPECT_EQ(XPath(query, path), expected + ",3");
    }
}

// A file with just the first four kinds must set those and leave kinds 4 to 6 at their defaults.
// Each of the four differs from its default in some value, so an entry that was not read would
// show.
TEST(QDockingManager, ReadsAnOlderFileWithoutTheLaterKinds)
{
    QDockingManager manager;
    Read(manager, "<Docking>" + SubList("Workspace_Window", Values(1, 0, 0)) +
                      SubList("Text_Report", Values(0, 2, 1)) +
                      SubList("Graphical_Report", Values(3, 1, 0)) +
                      SubList("Adjust_Contrast", Values(1, 2, 1)) + "</Docking>");
    ExpectEntry(manager, 0, 1, 0, false);
    ExpectEntry(manager, 1, 0, 2, true);
    ExpectEntry(manager, 2, 3, 1, false);
    ExpectEntry(manager, 3, 1, 2, true);
    for (int kind = 4; kind < QDockingManager::kKindCount; ++kind)
        ExpectEntry(manager, kind, kDefaults[kind].side, kDefaults[kind].state,
                    kDefaults[kind].attached);
}

// A sub-list is taken as a whole or not at all. The values that are present differ from the
// defaults of Text_Report, so applying a part of them would be noticed.
TEST(QDockingManager, LeavesAnEntryWhoseSubListLacksAValue)
{
    struct Case
    {
        const char* name;
        std::string values;
    };
    const Case cases[] = {
        {"NoDirection", "<State>2</State><Is_Attached>0</Is_Attached>"},
        {"NoState", "<Direction>0</Direction><Is_Attached>0</Is_Attached>"},
        {"NoIsAttached", "<Direction>0</Direction><State>2</State>"},
        {"Empty", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder messages;
        QDockingManager manager;
        Read(manager, "<Docking>" + SubList("Text_Report", c.values) +
                          SubList("Cursor_Information", Values(1, 0, 0)) + "</Docking>");
        ExpectEntry(manager, 1, 3, 1, true);
        // The entries after it still read.
        ExpectEntry(manager, 6, 1, 0, false);
        // A missing value is passed over silently, unlike a value out of range, which is reported.
        EXPECT_TRUE(messages.Messages().empty());
    }
}

// The sub-list itself is well formed and differs from the default, so the table stays unchanged
// purely because the element around it is not Docking.
TEST(QDockingManager, KeepsTheTableWithoutADockingElement)
{
    QDockingManager manager;
    Read(manager, "<Other>" + SubList("Workspace_Window", Values(0, 2, 0)) + "</Other>");
    for (int kind = 0; kind < QDockingManager::kKindCount; ++kind)
        ExpectEntry(manager, kind, kDefaults[kind].side, kDefaults[kind].state,
                    kDefaults[kind].attached);
}

// Direction 7 spoils the entry although state and attachment are valid. Attached must stay true
// despite the 0 in the text, so nothing of the entry is taken over.
TEST(QDockingManager, ReportsAValueOutOfRangeAndKeepsItsEntry)
{
    MessageRecorder messages;
    QDockingManager manager;
    Read(manager, "<Docking>" + SubList("Graphical_Report", Values(7, 1, 0)) + "</Docking>");
    ExpectEntry(manager, 2, 2, 1, true);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Parsing Error");
}

// Sends a table unlike the defaults through reading, writing and reading again, and expects the
// second manager to hold the same values.
TEST(QDockingManager, WhatItWritesReadsBack)
{
    QDockingManager first;
    std::string body = "<Docking>";
    // The remainders spread the values over sides 0 to 3, states 0 to 2 and both attachments; kind
    // 5, for example, gets side 1, state 2 and attached 1.
    for (int kind = 0; kind < QDockingManager::kKindCount; ++kind)
        body += SubList(kDefaults[kind].element, Values(kind % 4, kind % 3, kind % 2));
    Read(first, body + "</Docking>");

    NOutputXML writer(NTagName(NStr("Preferences")));
    first.WriteDockingState(writer);
    NBigString text;
    ASSERT_TRUE(writer.WriteToString(text));
    NInputXML reader;
    ASSERT_TRUE(reader.OpenText(text, NTagName(NStr("Preferences")), NStr("test"), true));
    QDockingManager second;
    second.ReadDockingState(reader);
    for (int kind = 0; kind < QDockingManager::kKindCount; ++kind)
        ExpectEntry(second, kind, kind % 4, kind % 3, kind % 2 != 0);
}

namespace
{
/// A window of one docking kind.
class KindWindow : public QBaseWindow
{
public:
    KindWindow(int kind, std::string windowName)
        : QBaseWindow(nullptr), name(std::move(windowName)), m_kind(kind)
    {
    }
    int GetDockingKind() const override { return m_kind; }
    void OnDockingStateChanged() override { ++changes; }
    // Asks for the expanded state at the moment of the call, so a notification sent before the
    // change would record the old state and fail the tests.
    void OnPaneStateChanged() override
    {
        told.push_back(QDockingManager::IsPaneExpanded(static_cast<const QBaseWindow&>(*this)));
    }
    bool CanClose() override { return closable; }
    // Notes the request and leaves the window alive; the fixture or the test deletes it.
    void CloseWindow() override { closed = true; }

    std::string name;
    int changes = 0;
    std::vector<bool> told; // the pane's expanded state at each OnPaneStateChanged
    bool closable = true;
    bool closed = false;

private:
    int m_kind;
};

class FakeLayer;

/// A pane of the fake layer: docked at a side, floating or closed; a tab group is a shared list.
class FakePane : public QDockingManager::Pane
{
public:
    FakePane(QBaseWindow& window, int side) : Pane(window, side), side(side) {}

    bool IsOpen() override { return open; }
    bool IsFloating() override { return floating; }
    // A floating pane reports no side, while the member keeps the one it was docked at last.
    int GetSide() override { return floating ? QDockingManager::kNoSide : side; }
    int GetGroupCount() override { return int(group->size()); }
    QRect GetScreenRect() override { return rect; }
    bool IsAutoHidden() override { return autoHidden; }
    bool IsSlidOut() override { return autoHidden && slidOut; }
    bool IsMaximized() override { return maximized; }
    // Fills the list with the members in tab order and answers the selected one, or the first when
    // none was selected. An empty group, as left behind by the layer's Detach, answers null.
    QDockingManager::Pane* GetGroup(NDynamicArray<QDockingManager::Pane*>& out) override
    {
        out.SetCount(0);
        for (FakePane* member : *group)
            (void)out.Add(member);
        if (group->empty())
            return nullptr;
        return selected != nullptr ? selected : group->front();
    }
    /// Back where it was hidden from, as the selected tab of its group.
    void Show() override
    {
        open = true;
        // A pane hidden through the layer's Detach goes back to the group it came from, at the
        // end. The search keeps it from being listed twice, and clearing former makes a second
        // Show leave the group as it is.
        if (former != nullptr)
        {
            group = former;
            if (std::find(group->begin(), group->end(), this) == group->end())
                group->push_back(this);
            former = nullptr;
        }
        // The selection is stored in each member rather than in the shared list, so the whole
        // group has to be updated.
        for (FakePane* member : *group)
            member->selected = this;
    }
    // The pane stays in its group and is merely marked closed; taking it out of the group is the
    // layer's task.
    void Hide() override { open = false; }
    void SetTitle(const NBaseString&) override {}
    bool IsMinimized() override { return false; }
    void Minimize() override {}

    /// Leaves its group for a group of its own.
    void Detach()
    {
        std::erase(*group, this);
        // A new list is needed because the old one is shared with the remaining members. Unlike
        // the layer's Detach, the pane stays open and does not remember the group it left.
        group = std::make_shared<std::vector<FakePane*>>(std::vector<FakePane*>{this});
    }

    bool open = true;
    bool floating = false;
    bool autoHidden = false;
    bool slidOut = false;
    bool maximized = false;
    FakePane* selected = nullptr; // of its group; the first when null
    std::shared_ptr<std::vector<FakePane*>> former; // the group it was hidden from
    int side;
    QRect rect{10, 20, 209, 319};
    std::shared_ptr<std::vector<FakePane*>> group =
        std::make_shared<std::vector<FakePane*>>(std::vector<FakePane*>{this});
};

/// The toolkit's panes without a toolkit: it notes what it is asked.
class FakeLayer : public QDockingManager::Layer
{
public:
    // The layer owns the panes and keeps them until it is destroyed itself, so the plain pointers
    // handed out stay valid even after DestroyPane. Creation is not logged.
    QDockingManager::Pane* CreatePane(QBaseWindow& window, int side) override
    {
        panes.push_back(std::make_unique<FakePane>(window, side));
        return panes.back().get();
    }
    // Docking ends floating. The log line names the optional parts just when they apply, as in
    // "plot dock 2 beside the image area".
    void DockPane(QDockingManager::Pane& pane, int side, QDockingManager::Pane* relativeTo,
                  bool besideImageArea) override
    {
        auto& fake = static_cast<FakePane&>(pane);
        fake.side = side;
        fake.floating = false;
        log.push_back(Name(pane) + " dock " + std::to_string(side) +
                      (relativeTo != nullptr ? " by " + Name(*relativeTo) : "") +
                      (besideImageArea ? " beside the image area" : ""));
    }
    void AttachPane(QDockingManager::Pane& pane, QDockingManager::Pane& target) override
    {
        auto& fake = static_cast<FakePane&>(pane);
        auto& other = static_cast<FakePane&>(target);
        fake.side = other.side;
        fake.floating = other.floating;
        // Both panes now share one list, so members added later are seen by either. Side and
        // floating state are taken from the target, because a tab lies where its group lies.
        fake.group = other.group;
        fake.group->push_back(&fake);
        log.push_back(Name(pane) + " attach to " + Name(target));
    }
    void FloatPane(QDockingManager::Pane& pane, const QRect& rect) override
    {
        static_cast<FakePane&>(pane).floating = true;
        // The rectangle is kept apart from the log so that a test can check the size the manager
        // worked out.
        floatedAt = rect;
        log.push_back(Name(pane) + " float");
    }
    void ToggleAutoHide(QDockingManager::Pane& pane) override
    {
        auto& fake = static_cast<FakePane&>(pane);
        // Flips the state, so hiding and docking again leave the same log text; a test has to look
        // at autoHidden to tell them apart.
        fake.autoHidden = !fake.autoHidden;
        log.push_back(Name(pane) + " auto-hide");
    }
    void ReleaseWindow(QDockingManager::Pane& pane, QBaseWindow&) override
    {
        log.push_back(Name(pane) + " release");
    }
    // Takes the pane out of its group and closes it but keeps the object, which lets a test
    // examine it afterwards. The log line has no name, since the window is already released.
    void DestroyPane(QDockingManager::Pane& pane) override
    {
        auto& fake = static_cast<FakePane&>(pane);
        std::erase(*fake.group, &fake);
        fake.open = false;
        log.push_back("destroy");
    }

    void FloatGroup(QDockingManager::Pane& pane) override
    {
        // Moves the whole tab group, unlike FloatPane, which changes the one pane.
        for (FakePane* member : *static_cast<FakePane&>(pane).group)
            member->floating = true;
        log.push_back(Name(pane) + " float group");
    }
    void Redock(QDockingManager::Pane& pane) override
    {
        for (FakePane* member : *static_cast<FakePane&>(pane).group)
            member->floating = false;
        log.push_back(Name(pane) + " dock again");
    }
    void SlideOut(QDockingManager::Pane& pane) override
    {
        // Sets the flag alone; FakePane reports itself as slid out just while it is auto-hidden
        // too.
        static_cast<FakePane&>(pane).slidOut = true;
        log.push_back(Name(pane) + " slide out");
    }
    void SlideIn(QDockingManager::Pane& pane) override
    {
        static_cast<FakePane&>(pane).slidOut = false;
        log.push_back(Name(pane) + " slide in");
    }
    void SetMaximized(QDockingManager::Pane& pane, bool maximize) override
    {
        static_cast<FakePane&>(pane).maximized = maximize;
        log.push_back(Name(pane) + (maximize ? " maximize" : " restore"));
    }
    void Detach(QDockingManager::Pane& pane) override
    {
        auto& fake = static_cast<FakePane&>(pane);
        // The group is remembered before it is replaced, so that Show can find the way back. The
        // pane is left with an empty group, closed and no longer auto-hidden.
        fake.former = fake.group;
        std::erase(*fake.group, &fake);
        fake.group = std::make_shared<std::vector<FakePane*>>();
        fake.open = false;
        fake.autoHidden = false;
        log.push_back(Name(pane) + " detach");
    }

    static std::string Name(QDockingManager::Pane& pane)
    {
        // While a window is being destroyed its KindWindow part is gone first, so the cast gives
        // null and the name becomes "?". The same happens for a pane without a window.
        auto* window = dynamic_cast<KindWindow*>(pane.GetWindow());
        return window != nullptr ? window->name : "?";
    }

    std::vector<std::unique_ptr<FakePane>> panes;
    std::vector<std::string> log;
    QRect floatedAt;
};

// Joins the application, the fake layer and the manager. The manager is declared after the layer,
// so it is destroyed before the layer it points to.
class QDockingManagerPanes : public ::testing::Test
{
protected:
    QDockingManagerPanes() { application.SetWindows(std::make_unique<QWindowContainer>()); }
    ~QDockingManagerPanes() override
    {
        // Deleting a window makes the manager call the layer, so the windows must go here, while
        // the members still exist.
        for (KindWindow* window : windows)
            delete window;
    }

    /// A new window of kind in the application's list, docked.
    KindWindow& Open(int kind, const std::string& name, bool besideImageArea = false)
    {
        windows.push_back(new KindWindow(kind, name));
        QWindowContainer::GetApplicationContainer()->Register(windows.back());
        manager.DockWindow(*windows.back(), false, besideImageArea);
        return *windows.back();
    }
    // The window must have a pane, because the pointer is dereferenced; windows of kNotDockedKind
    // do not qualify.
    static FakePane& PaneOf(const QBaseWindow& window)
    {
        return *static_cast<FakePane*>(window.GetDockingPane());
    }
    /// A pane event on pane; the handler's answer.
    int Notify(int action, QBaseWindow& window, int side = QDockingManager::kNoSide,
               QBaseWindow* target = nullptr, bool* cancel = nullptr)
    {
        QDockingManager::PaneEvent event;
        event.action = action;
        event.pane = &PaneOf(window);
        event.side = side;
        event.target = target != nullptr ? &PaneOf(*target) : nullptr;
        // The handler may set cancel in the event, so it is read after the call and passed out if
        // the caller asked for it.
        const int answer = manager.OnDockingNotify(4, event);
        if (cancel != nullptr)
            *cancel = event.cancel;
        return answer;
    }

    QApplication application;
    FakeLayer layer;
    QDockingManager manager;
    std::vector<KindWindow*> windows;

    void SetUp() override { manager.SetLayer(&layer); }
};
} // namespace

// Three kinds dock at the sides of their defaults. The second table finds an open pane of its own
// kind and becomes a tab there instead of docking.
TEST_F(QDockingManagerPanes, EachKindOpensAtItsSideAndASecondOfAKindAttachesAsATab)
{
    KindWindow& workspace = Open(0, "workspace");
    KindWindow& table = Open(1, "table");
    KindWindow& plot = Open(2, "plot");
    KindWindow& secondTable = Open(1, "table 2");
    const std::vector<std::string> expected = {"workspace dock 1", "table dock 3", "plot dock 2",
                                               "table 2 attach to table"};
    EXPECT_EQ(layer.log, expected);
    EXPECT_EQ(workspace.GetDockingPane(), layer.panes[0].get());
    EXPECT_EQ(PaneOf(secondTable).GetGroupCount(), 2);
    EXPECT_EQ(PaneOf(plot).GetGroupCount(), 1);
    EXPECT_EQ(PaneOf(table).GetCreationSide(), 3);

    // A window whose kind has no entry, or that already has a pane, gets none.
    layer.log.clear();
    // Neither call may reach the layer, so the log stays empty: the first window has no table
    // entry, and the table window already has its pane.
    KindWindow& free = Open(QDockingManager::kNotDockedKind, "free");
    manager.DockWindow(table, false, false);
    EXPECT_TRUE(layer.log.empty());
    EXPECT_FALSE(free.IsDocked());
}

TEST_F(QDockingManagerPanes, BesideTheImageAreaDocksAtTheKindsSideOfIt)
{
    Open(2, "plot", true);
    EXPECT_EQ(layer.log, std::vector<std::string>{"plot dock 2 beside the image area"});
}

// The table remembers how a kind was last seen. After the first plot has floated and closed, the
// next one docks at its side and is then floated at once.
TEST_F(QDockingManagerPanes, AFloatedAndClosedPaneMakesTheNextOfItsKindFloat)
{
    KindWindow& plot = Open(2, "plot");
    // Set by hand before the event, since the event tells of a pane that already floats.
    PaneOf(plot).floating = true;
    EXPECT_EQ(Notify(1, plot), 0);
    EXPECT_EQ(manager.GetEntry(2).state, QDockingManager::kFloating);
    EXPECT_EQ(plot.changes, 1);
    // A second floated event before it docks again changes nothing.
    (void)Notify(1, plot);
    EXPECT_EQ(plot.changes, 1);

    // Starts as true, so the false checked below must have come from the event.
    bool cancel = true;
    (void)Notify(2, plot, QDockingManager::kNoSide, nullptr, &cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(Notify(3, plot), 1);
    EXPECT_TRUE(plot.closed);
    // A pane still open would take the next plot as a tab; closed, it leaves just the remembered
    // state to decide.
    PaneOf(plot).open = false;

    layer.log.clear();
    Open(2, "plot 2");
    EXPECT_EQ(layer.log, (std::vector<std::string>{"plot 2 dock 2", "plot 2 float"}));
}

TEST_F(QDockingManagerPanes, FloatingAPaneAloneKeepsItsRememberedSize)
{
    KindWindow& table = Open(1, "table");
    PaneOf(table).rememberedRect = QRect(10, 20, 209, 319);
    manager.FloatPaneAt(PaneOf(table), QRect(50, 60, 99, 99));
    // The far edges come from the remembered size: 209 - 10 = 199 gives 50 + 199 = 249, and 319 -
    // 20 = 299 gives 60 + 299 = 359. The given 99 and 99 are replaced.
    EXPECT_EQ(layer.floatedAt, QRect(50, 60, 249, 359));
    // In a group of two the rectangle is taken as given.
    (void)Open(1, "table 2");
    manager.FloatPaneAt(PaneOf(table), QRect(50, 60, 99, 99));
    EXPECT_EQ(layer.floatedAt, QRect(50, 60, 99, 99));
}

// A window that may not close makes the manager cancel the closing event. The pane's auto-hidden
// state is noted all the same in wasAutoHidden.
TEST_F(QDockingManagerPanes, AClosingPaneWhoseWindowRefusesStays)
{
    KindWindow& table = Open(1, "table");
    table.closable = false;
    PaneOf(table).autoHidden = true;
    bool cancel = false;
    (void)Notify(2, table, QDockingManager::kNoSide, nullptr, &cancel);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(PaneOf(table).wasAutoHidden);
}

// Event 19 turns the kind's entry to auto-hidden and event 9 turns it back to docked. In between,
// a second window of the kind must open auto-hidden.
TEST_F(QDockingManagerPanes, TheKindsStateFollowsTheAutoHideEventsAndAnAutoHiddenKindOpensSo)
{
    KindWindow& contrast = Open(3, "contrast");
    (void)Notify(19, contrast);
    EXPECT_EQ(manager.GetEntry(3).state, QDockingManager::kAutoHidden);
    // Closed so that the second window cannot join it and has to get a pane of its own.
    PaneOf(contrast).open = false;
    layer.log.clear();
    // Attached by default, but no open pane lies at the left: a pane of its own, auto-hidden.
    Open(3, "contrast 2");
    EXPECT_EQ(layer.log, (std::vector<std::string>{"contrast 2 dock 1", "contrast 2 auto-hide"}));
    (void)Notify(9, *windows.back());
    EXPECT_EQ(manager.GetEntry(3).state, QDockingManager::kDocked);
}

// Kind 6 is attached at side 1 by default, and the workspace pane is open there, so the new window
// becomes its tab although the kinds differ.
TEST_F(QDockingManagerPanes, AnAttachedKindJoinsAnOpenPaneWhereItWasLast)
{
    (void)Open(0, "workspace");
    layer.log.clear();
    Open(6, "cursor information");
    EXPECT_EQ(layer.log, std::vector<std::string>{"cursor information attach to workspace"});
}

// The tool kinds 0 and 3 are accepted at the left alone, the report kinds 1 and 4 at the top,
// right and bottom. A pane may join another of its own group, but not one of the other.
TEST_F(QDockingManagerPanes, PlacementRulesOfTheKindGroups)
{
    KindWindow& workspace = Open(0, "workspace");
    KindWindow& contrast = Open(3, "contrast");
    KindWindow& table = Open(1, "table");
    KindWindow& chromatogram = Open(4, "chromatogram");
    struct Case
    {
        const char* name;
        KindWindow* pane;
        KindWindow* target;
        int side;
        bool allowed;
    };
    const Case cases[] = {
        {"ToolAtLeft", &workspace, nullptr, QDockingManager::kLeft, true},
        {"ToolAtTop", &workspace, nullptr, QDockingManager::kTop, false},
        {"ToolAtRight", &contrast, nullptr, QDockingManager::kRight, false},
        {"ToolAtBottom", &contrast, nullptr, QDockingManager::kBottom, false},
        {"ReportAtLeft", &table, nullptr, QDockingManager::kLeft, false},
        {"ReportAtTop", &table, nullptr, QDockingManager::kTop, true},
        {"ReportAtRight", &chromatogram, nullptr, QDockingManager::kRight, true},
        {"ReportAtBottom", &chromatogram, nullptr, QDockingManager::kBottom, true},
        {"ToolOnTool", &contrast, &workspace, QDockingManager::kAttach, true},
        {"ToolOnReport", &workspace, &table, QDockingManager::kAttach, false},
        {"ReportOnTool", &table, &contrast, QDockingManager::kAttach, false},
        {"ReportOnReport", &chromatogram, &table, QDockingManager::kAttach, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FakePane* target = c.target != nullptr ? &PaneOf(*c.target) : nullptr;
        EXPECT_EQ(QDockingManager::CanPlacePane(PaneOf(*c.pane), target, c.side), c.allowed);
        // The toolkit's docking and attaching events are cancelled by the same rule.
        bool cancel = false;
        (void)Notify(c.target != nullptr ? 6 : 4, *c.pane, c.side, c.target, &cancel);
        // The event handler has to reach the same verdict as CanPlacePane, expressed as a
        // cancelled event, whether the pane goes to a side or onto a target.
        EXPECT_EQ(cancel, !c.allowed);
    }
}

// With two separate panes of one kind, just the one that FindPaneOfKind finds may change the
// entry; otherwise the panes would overwrite each other's state.
TEST_F(QDockingManagerPanes, OnlyThePaneFindPaneOfKindAnswersRecords)
{
    KindWindow& first = Open(1, "table");
    KindWindow& second = Open(1, "table 2");
    // Both leave the shared group, so each is a pane by itself and neither counts as a tab of the
    // other.
    PaneOf(second).Detach();
    PaneOf(first).Detach();
    ASSERT_EQ(QDockingManager::FindPaneOfKind(1), &PaneOf(second));

    manager.RecordPaneState(PaneOf(first), QDockingManager::kTop, nullptr);
    // The pane recorded was not the one found, so the entry still has its default side.
    EXPECT_EQ(manager.GetEntry(1).side, QDockingManager::kBottom);
    manager.RecordPaneState(PaneOf(second), QDockingManager::kTop, nullptr);
    EXPECT_EQ(manager.GetEntry(1).side, QDockingManager::kTop);
    EXPECT_EQ(manager.GetEntry(1).state, QDockingManager::kDocked);
    EXPECT_FALSE(manager.GetEntry(1).attached);

    // A docked event records the side; with a target, the target's place counts.
    KindWindow& plot = Open(2, "plot");
    // The pane is placed where its target lies, as the toolkit would have done by the time it
    // sends the event. The side kAttach names no place and must not end up in the entry.
    PaneOf(second).side = QDockingManager::kRight;
    (void)Notify(5, second, QDockingManager::kAttach, &plot);
    EXPECT_EQ(manager.GetEntry(1).side, QDockingManager::kRight);
}

TEST_F(QDockingManagerPanes, UndockingGivesTheWindowBackAndDestroysThePane)
{
    (void)Open(2, "plot");
    // Taken before the window is deleted, because afterwards the way from the window to its pane
    // is gone; the layer keeps the pane itself alive.
    FakePane& pane = PaneOf(*windows.back());
    layer.log.clear();
    delete windows.back();
    // Removes the dangling pointer, which the fixture's destructor would otherwise delete a second
    // time.
    windows.pop_back();
    // The window part is gone by then: the layer sees only a window.
    EXPECT_EQ(layer.log, (std::vector<std::string>{"? release", "destroy"}));
    EXPECT_EQ(pane.GetWindow(), nullptr);
}

namespace
{
/// Pop-up menus that note the texts of the menu tracked last and answer with answer.
class TrackedMenus : public FakePopUpFactory
{
public:
    class Native : public FakeNativeMenu
    {
    public:
        // The texts belong to the factory, which must outlive the menus it makes. That way a test
        // can read them after the menu is gone.
        Native(int answer, std::vector<std::string>& texts) : FakeNativeMenu(answer), m_texts(texts)
        {
        }
        int Track(const QPoint& point, bool bottomAligned) override
        {
            // Replaces the texts of an earlier menu, so the list shows what was offered last.
            m_texts.clear();
            for (const Entry& entry : entries)
                m_texts.push_back(entry.text);
            return FakeNativeMenu::Track(point, bottomAligned);
        }

    private:
        std::vector<std::string>& m_texts;
    };

    std::unique_ptr<PopUpMenu::Native> Create() override
    {
        return std::make_unique<Native>(answer, texts);
    }

    std::vector<std::string> texts;
};
} // namespace

// Runs through docked, floating, locked and fixed panes and compares the entries offered. The
// caption's menu button must agree: it shows exactly when there would be a menu.
TEST_F(QDockingManagerPanes, TheMenuOffersWhatThePaneMayDo)
{
    KindWindow& workspace = Open(0, "workspace");
    KindWindow& table = Open(1, "table");
    QDockingManager::SetPaneFlags(PaneOf(workspace), 1);
    struct Case
    {
        const char* name;
        KindWindow* window;
        bool floating;
        int flags;
        bool noCloseAll;
        std::vector<std::string> entries; // empty: no menu
    };
    // Flag 1 takes away Close All, as does opening the menu from the tab area. Flags 1 and 2
    // together also forbid floating, which leaves a docked pane nothing to offer.
    const std::vector<Case> cases = {
        {"DockedReport", &table, false, 0, false, {"Undock", "Close All"}},
        {"FloatingReport", &table, true, 0, false, {"Dock", "Close All"}},
        {"FromTheTabArea", &table, false, 0, true, {"Undock"}},
        {"Workspace", &workspace, false, 1, false, {"Undock"}},
        {"LockedDocked", &table, false, 1 | 2, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrackedMenus menus;
        PaneOf(*c.window).floating = c.floating;
        QDockingManager::SetPaneFlags(PaneOf(*c.window), c.flags);
        const int chosen = manager.ShowPaneMenu(c.noCloseAll, &PaneOf(*c.window), QPoint(5, 6));
        EXPECT_EQ(menus.texts, c.entries);
        // No menu answers -1; otherwise the answer of the fake menu, 0 here, comes back.
        EXPECT_EQ(chosen, c.entries.empty() ? -1 : 0);
        EXPECT_EQ(QDockingManager::GetCaptionButtonState(PaneOf(*c.window),
                                                         QDockingManager::kMenuButton),
                  !c.entries.empty());
        // The two windows serve several cases, so the floating state must not carry over to the
        // next.
        PaneOf(*c.window).floating = false;
    }
}

// The menu answers 2, Close All, for a group of three tabs. The first closes, the second refuses
// through CanClose, and the third is kept by flag 1.
TEST_F(QDockingManagerPanes, CloseAllClosesTheGroupsClosablePanesThatAgree)
{
    KindWindow& table = Open(1, "table");
    KindWindow& refusing = Open(1, "table 2");
    KindWindow& fixed = Open(1, "table 3");
    refusing.closable = false;
    QDockingManager::SetPaneFlags(PaneOf(fixed), 1);
    FakePopUpFactory menus;
    menus.answer = 2;
    EXPECT_EQ(manager.ShowPaneMenu(false, &PaneOf(table), QPoint(0, 0)), 2);
    EXPECT_TRUE(table.closed);
    EXPECT_FALSE(refusing.closed);
    EXPECT_FALSE(fixed.closed);
}

// A docked pane has no maximised form of its own, so the manager hides it to the side, slides it
// out and maximises it there. Restoring takes the maximising back and toggles auto-hide off, which
// docks the pane again.
TEST_F(QDockingManagerPanes, MaximizeOnADockedPaneSlidesItOutAndRestoreDocksItAgain)
{
    KindWindow& plot = Open(2, "plot");
    FakePane& pane = PaneOf(plot);
    EXPECT_TRUE(QDockingManager::GetCaptionButtonState(pane, QDockingManager::kMaximizeButton));
    EXPECT_FALSE(QDockingManager::GetCaptionButtonState(pane, QDockingManager::kRestoreButton));
    EXPECT_FALSE(QDockingManager::GetCaptionButtonState(pane, QDockingManager::kMinimizeButton));
    layer.log.clear();
    EXPECT_TRUE(manager.OnCaptionButton(pane, QDockingManager::kMaximizeButton));
    EXPECT_EQ(layer.log, (std::vector<std::string>{"plot auto-hide", "plot slide out",
                                                    "plot maximize"}));
    EXPECT_TRUE(pane.autoHidden && pane.slidOut && pane.maximized);
    EXPECT_TRUE(QDockingManager::GetCaptionButtonState(pane, QDockingManager::kRestoreButton));
    EXPECT_FALSE(QDockingManager::GetCaptionButtonState(pane, QDockingManager::kMaximizeButton));

    layer.log.clear();
    EXPECT_TRUE(manager.OnCaptionButton(pane, QDockingManager::kRestoreButton));
    EXPECT_EQ(layer.log, (std::vector<std::string>{"plot restore", "plot auto-hide"}));
    EXPECT_FALSE(pane.autoHidden);
    // The window hears of one change for each of the two button presses, not of the single steps.
    EXPECT_EQ(plot.changes, 2);

    // Without size buttons none of the three shows.
    QDockingManager::SetPaneFlags(pane, 8);
    EXPECT_FALSE(QDockingManager::GetCaptionButtonState(pane, QDockingManager::kMaximizeButton));
    // The close button is not handled here, so the manager answers false.
    EXPECT_FALSE(manager.OnCaptionButton(pane, QDockingManager::kCloseButton));
}

// Builds a group of three tables and one of two tools, gives each a selected tab, hides everything
// and shows it again. Members, order, selection and the auto-hidden state must come back, apart
// from the window deleted while hidden.
TEST_F(QDockingManagerPanes, HidingAllAndShowingThemAgainRestoresEachTabGroupAndItsSelection)
{
    KindWindow& workspace = Open(0, "workspace");
    KindWindow& cursor = Open(6, "cursor information");
    KindWindow& table = Open(1, "table");
    KindWindow& table2 = Open(1, "table 2");
    (void)Open(1, "table 3");
    ASSERT_EQ(PaneOf(table).GetGroupCount(), 3);
    // Each pane holds its own note of the selection, so the test writes it to the whole group.
    for (FakePane* member : *PaneOf(table).group)
        member->selected = &PaneOf(table2);
    PaneOf(table2).autoHidden = true;
    for (FakePane* member : *PaneOf(workspace).group)
        member->selected = &PaneOf(workspace);

    QWindowContainer& container = *QWindowContainer::GetApplicationContainer();
    container.SetDockingState(std::make_unique<QDockingManager_HiddenDockingState>(manager));
    // The windows are marked visible first, so that hiding them is a real change and showing them
    // has something to bring back.
    for (KindWindow* window : windows)
        window->SetVisibleFlag(true);
    container.ShowAll(false);
    for (KindWindow* window : windows)
    {
        EXPECT_FALSE(window->IsVisible()) << window->name;
        EXPECT_FALSE(PaneOf(*window).open) << window->name;
    }

    // A window closed meanwhile is forgotten.
    delete windows.back();
    windows.pop_back();

    layer.log.clear();
    container.ShowAll(true);
    for (KindWindow* window : windows)
        EXPECT_TRUE(window->IsVisible() && PaneOf(*window).open) << window->name;
    // The third table was deleted while hidden, so two remain, in their old order.
    EXPECT_EQ(*PaneOf(table).group, (std::vector<FakePane*>{&PaneOf(table), &PaneOf(table2)}));
    EXPECT_EQ(PaneOf(table).selected, &PaneOf(table2));
    EXPECT_TRUE(PaneOf(table2).autoHidden) << "back in the auto-hide bar";
    EXPECT_EQ(*PaneOf(cursor).group,
              (std::vector<FakePane*>{&PaneOf(workspace), &PaneOf(cursor)}));
    EXPECT_EQ(PaneOf(cursor).selected, &PaneOf(workspace));
    // Detaching cleared the auto-hidden state, so it has to be asked for once more, for table 2
    // alone; the log shows no other docking step.
    EXPECT_EQ(layer.log, std::vector<std::string>{"table 2 auto-hide"});
}

// Puts a fresh pane into the starting state of each case, asks for expanding or collapsing, and
// compares the steps taken, the final state and what the window was told.
TEST_F(QDockingManagerPanes, ExpandingFollowsThePanesStateAndTellsTheWindow)
{
    enum class Start
    {
        Docked,
        Floating,
        FloatingMaximized,
        Hidden,
        HiddenSlidOut,
        ExpandedFromDocked,
    };
    struct Case
    {
        const char* name;
        Start start;
        bool expand;
        std::vector<std::string> log;
        bool autoHidden; // afterwards
    };
    // A floating pane is maximised in place, a hidden one is slid out, and a docked one needs all
    // three steps. SlidOutStaysWhenExpanded shows that a pane already out is asked to slide out
    // again and stays so.
    const std::vector<Case> cases = {
        {"DockedExpands", Start::Docked, true,
         {"ws auto-hide", "ws slide out", "ws maximize"}, true},
        {"DockedStaysWhenCollapsed", Start::Docked, false, {}, false},
        {"FloatingMaximizes", Start::Floating, true, {"ws maximize"}, false},
        {"FloatingRestores", Start::FloatingMaximized, false, {"ws restore"}, false},
        {"HiddenSlidesOut", Start::Hidden, true, {"ws slide out"}, true},
        {"SlidOutSlidesIn", Start::HiddenSlidOut, false, {"ws slide in"}, true},
        {"SlidOutStaysWhenExpanded", Start::HiddenSlidOut, true, {"ws slide out"}, true},
        {"ExpandedFromDockedDocksAgain", Start::ExpandedFromDocked, false,
         {"ws restore", "ws auto-hide"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KindWindow& window = Open(0, "ws");
        FakePane& pane = PaneOf(window);
        pane.floating = c.start == Start::Floating || c.start == Start::FloatingMaximized;
        pane.maximized = c.start == Start::FloatingMaximized;
        pane.autoHidden = c.start == Start::Hidden || c.start == Start::HiddenSlidOut;
        pane.slidOut = c.start == Start::HiddenSlidOut;
        // This start goes through the manager rather than the fields, so that the manager itself
        // has turned the docked pane into an expanded one and can dock it again afterwards.
        if (c.start == Start::ExpandedFromDocked)
            manager.SetPaneExpanded(window, true);
        // Drops what opening and preparing the pane left behind, so just the tested call counts.
        layer.log.clear();
        window.told.clear();
        window.changes = 0;

        manager.SetPaneExpanded(window, c.expand);
        EXPECT_EQ(layer.log, c.log);
        EXPECT_EQ(QDockingManager::IsPaneExpanded(window), c.expand);
        EXPECT_EQ(pane.autoHidden, c.autoHidden);
        // Told once, when the pane has its new state.
        EXPECT_EQ(window.told, std::vector<bool>{c.expand});
        EXPECT_EQ(window.changes, 1);
        // The next case opens a window of the same kind; with this one still open it would join as
        // a tab instead of getting a pane of its own.
        delete windows.back();
        windows.pop_back();
    }
}

// Changes that start in the toolkit, here events 13 and 11, must reach the window just as those
// requested through the manager do. The pane's fields are set first, since the window reads its
// state during the event.
TEST_F(QDockingManagerPanes, TheWindowHearsEveryChangeOfTheExpandedState)
{
    KindWindow& window = Open(0, "ws");
    FakePane& pane = PaneOf(window);
    pane.autoHidden = true;
    pane.slidOut = true;
    (void)Notify(13, window); // slid out by its button
    pane.slidOut = false;
    (void)Notify(11, window); // slid in as the focus left it
    EXPECT_EQ(window.told, (std::vector<bool>{true, false}));
    // Maximising a floating pane through its caption button expands it too.
    pane.autoHidden = false;
    pane.floating = true;
    EXPECT_TRUE(manager.OnCaptionButton(pane, QDockingManager::kMaximizeButton));
    EXPECT_EQ(window.told.back(), true);
}

TEST_F(QDockingManagerPanes, AWindowWithoutAPaneIsNeverExpandedAndTakesNoOptions)
{
    KindWindow& free = Open(QDockingManager::kNotDockedKind, "free");
    ASSERT_FALSE(free.IsDocked());
    // With no pane to act on, expanding and setting options must both return without reaching the
    // layer or telling the window anything.
    manager.SetPaneExpanded(free, true);
    QDockingManager::SetPaneOptions(free, 1);
    EXPECT_FALSE(QDockingManager::IsPaneExpanded(free));
    EXPECT_TRUE(layer.log.empty());
    EXPECT_TRUE(free.told.empty());
}

// Options are set through the window and read through its pane. Bit 1 stops closing, both when the
// pane is asked directly and when Close All runs over the group it shares with the cursor window.
TEST_F(QDockingManagerPanes, OptionSetOneKeepsTheWorkspacePaneFromClosing)
{
    KindWindow& workspace = Open(0, "workspace");
    KindWindow& cursor = Open(6, "cursor information");
    QDockingManager::SetPaneOptions(workspace, 1);
    EXPECT_FALSE(PaneOf(workspace).CanClose());
    EXPECT_TRUE(PaneOf(cursor).CanClose());
    // Close All over the group closes the other tool only.
    FakePopUpFactory menus;
    menus.answer = 2;
    EXPECT_EQ(manager.ShowPaneMenu(false, &PaneOf(cursor), QPoint(0, 0)), 2);
    // The workspace window itself would agree to close, as closable is true by default, so it is
    // the option that holds it back.
    EXPECT_FALSE(workspace.closed);
    EXPECT_TRUE(cursor.closed);
    // The other bits keep their meaning: floating forbidden, no size buttons.
    QDockingManager::SetPaneOptions(workspace, 1 | 2 | 8);
    EXPECT_TRUE(PaneOf(workspace).IsLocked());
    EXPECT_FALSE(QDockingManager::GetCaptionButtonState(PaneOf(workspace),
                                                        QDockingManager::kMaximizeButton));
}

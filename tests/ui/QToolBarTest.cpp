/*
 * Tests a toolbar's entries and their pop-ups against a fake native peer. QToolBar keeps every
 * entry, hidden ones too, and tells the peer what to add, update or rebuild; the tests compare
 * that list with what the peer received. Buttons are addressed by command number, and an entry
 * also remembers the number it was created with. The last test builds a bar from a list of
 * numbers, taking captions, pop-ups and states from registered commands and a fake menu bar.
 */
#include "ui/QToolBar.h"

#include "FakeCommandHost.h"
#include "command/CommandIcons.h"
#include "ui/QApplication.h"
#include "ui/QControl.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QMenuBar.h"
#include "ui/ToolBarButton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Str(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

/// A native toolbar that lists its tools as "number caption" with "|" for a group start.
class FakeToolBarPeer : public QToolBar::Peer
{
public:
    void Attach(QToolBar& toolBar) override { owner = &toolBar; }
    // All kinds of tools go into one list in the order of arrival, so tests can check order and
    // kind together. The pointers refer to entries that the toolbar owns.
    void AddTool(QToolBar::Entry& entry) override { tools.push_back(&entry); }
    void AddComboBox(QToolBar::Entry& entry, int) override { tools.push_back(&entry); }
    void AddWindow(QToolBar::Entry& entry, QControl&) override { tools.push_back(&entry); }
    bool IsBar(const void* bar) const override { return bar == this; }
    // Stores the number as it is at the time of the call, so a later change of command does not
    // alter the record.
    void UpdateTool(QToolBar::Entry& entry) override { updates.push_back(entry.number); }
    void RemoveTool(QToolBar::Entry& entry) override { std::erase(tools, &entry); }
    void RebuildTools(const std::vector<QToolBar::Entry*>& shown) override
    {
        // The list passed in replaces the old one as a whole, so it must hold every entry that is
        // to stay visible, in bar order.
        tools = shown;
        ++rebuilds;
    }
    void SetComboItems(QToolBar::Entry&, const NStringArray& texts, int selection) override
    {
        items.clear();
        for (const NString* text : texts)
            items.push_back(Str(*text));
        // The parameter hides the member of the same name, hence the explicit this.
        this->selection = selection;
    }
    int FindComboItem(QToolBar::Entry&, const NBaseString& text) override
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == Str(text))
                return int(i);
        // -1 stands for a text that is not listed. The comparison is exact, including upper and
        // lower case.
        return -1;
    }
    int AddComboItem(QToolBar::Entry&, const NBaseString& text) override
    {
        items.push_back(Str(text));
        return int(items.size()) - 1;
    }
    void DeleteComboItem(QToolBar::Entry&, int index) override
    {
        // The stored selection is not shifted when an item before it goes away.
        items.erase(items.begin() + index);
    }
    int GetComboSelection(QToolBar::Entry&) override { return selection; }
    void SetComboSelection(QToolBar::Entry&, int index) override { selection = index; }
    NString GetComboItemText(QToolBar::Entry&, int index) override
    {
        // An index past the end gives an empty text. A negative one must be refused by the caller
        // before it gets here.
        return index < int(items.size()) ? NString(items[std::size_t(index)].c_str()) : NString();
    }
    void Show(bool) override {}
    void SetWidth(int) override {}
    QPoint GetSize() override { return QPoint(300, 24); }
    void Redraw() override { ++redraws; }
    void DockAt(const QPoint&) override {}

    /// The tools, or with popup the entries of the tool of that number.
    static std::string List(const std::vector<std::unique_ptr<QToolBar::Entry>>& entries)
    {
        std::string out;
        for (const auto& entry : entries)
            out += std::string(entry->beginGroup ? "| " : "") + std::to_string(entry->number) +
                   " " + Str(entry->caption) + "; ";
        return out;
    }

    QToolBar* owner = nullptr;
    std::vector<QToolBar::Entry*> tools;
    std::vector<int> updates;
    std::vector<std::string> items;
    int selection = -1;
    int redraws = 0;
    int rebuilds = 0;
};

class QToolBarTest : public ::testing::Test
{
protected:
    QToolBarTest()
    {
        auto made = std::make_unique<FakeToolBarPeer>();
        // The raw pointer is taken before ownership moves into the toolbar, and it stays valid for
        // as long as bar does.
        peer = made.get();
        bar = std::make_unique<QToolBar>(std::move(made));
    }

    // Declared before bar, so the host is set up first and outlives the toolbar.
    FakeCommandHost host;
    FakeToolBarPeer* peer;
    std::unique_ptr<QToolBar> bar;
};

TEST_F(QToolBarTest, StandardButtonsGroupTheFirstClipboardEntry)
{
    struct Case
    {
        bool cut, copy, paste, wording;
        const char* popup;
    };
    // The group start belongs to whichever clipboard entry comes first: Copy when Cut is missing,
    // Paste when it stands alone, and nothing when all three are off.
    const Case cases[] = {
        {false, false, false, false, "39002 Save...; 39004 Print...; "},
        {false, true, true, false, "39002 Save...; 39004 Print...; | 39006 Copy; 39007 Paste; "},
        {true, true, true, true,
         "39002 Save...; 39004 Print...; | 39005 Cut to Clipboard; 39006 Copy to Clipboard; "
         "39007 Paste from Clipboard; "},
        {false, false, true, false, "39002 Save...; 39004 Print...; | 39007 Paste; "},
    };
    for (const Case& c : cases)
    {
        auto made = std::make_unique<FakeToolBarPeer>();
        FakeToolBarPeer& fake = *made;
        QToolBar toolBar(std::move(made));
        toolBar.AddStandardButtons(c.cut, c.copy, c.paste, c.wording);
        // The bar itself gets a single split button. Save and the other commands are entries of
        // its pop-up, with Save on both levels under the same number.
        ASSERT_EQ(fake.tools.size(), 1u);
        EXPECT_EQ(fake.tools[0]->kind, QToolBar::Entry::Kind::SplitButton);
        EXPECT_EQ(FakeToolBarPeer::List(toolBar.GetEntries()), "39002 Save...; ");
        EXPECT_EQ(FakeToolBarPeer::List(fake.tools[0]->entries), c.popup);
    }
    EXPECT_EQ(CommandIcons::Find(39004), 318);
    EXPECT_EQ(CommandIcons::Find(39002), 306);
}

TEST_F(QToolBarTest, StatesReachPopUpEntriesAndTheBarsOwnEntryWins)
{
    bar->AddStandardButtons(false, true, false, false);
    bar->SetButtonChecked(39004, true);
    EXPECT_TRUE(bar->Find(39004)->checked);
    EXPECT_TRUE(peer->updates.empty()); // a pop-up entry shows its state when it opens

    // 39002 is both the split button and its pop-up's first entry: the bar's wins.
    bar->EnableButton(39002, false);
    EXPECT_EQ(bar->Find(39002), peer->tools[0]);
    EXPECT_FALSE(peer->tools[0]->enabled);
    // The pop-up's entry of the same number keeps its own state.
    EXPECT_TRUE(peer->tools[0]->entries[0]->enabled);
    EXPECT_FALSE(bar->IsButtonEnabled(39002));
    // The enabled state is looked up in pop-ups as well, while HasButton below answers only for
    // entries on the bar itself. An unknown number counts as disabled.
    EXPECT_TRUE(bar->IsButtonEnabled(39006));
    EXPECT_FALSE(bar->IsButtonEnabled(12345));
    EXPECT_TRUE(bar->HasButton(39002));
    EXPECT_FALSE(bar->HasButton(39006));

    // Removal reaches into pop-ups too. Only the entry goes, and the split button that holds it
    // stays.
    bar->RemoveButton(39006);
    EXPECT_EQ(FakeToolBarPeer::List(peer->tools[0]->entries), "39002 Save...; 39004 Print...; ");
}

TEST_F(QToolBarTest, AnEntryKeepsItsCreationNumberWhenItsCommandChanges)
{
    bar->AddButton(ToolBarButton(36001, "Zoom", -1), false);
    bar->AddButton(ToolBarButton(36001, "Zoom again", -1), true);
    // Both buttons were created as 36001, and only the first one found takes the new command.
    bar->ChangeButtonCommand(36001, 36002);
    EXPECT_EQ(bar->GetButtonCommand(36001), 36002);
    EXPECT_EQ(peer->tools[0]->number, 36002);
    EXPECT_EQ(peer->tools[1]->number, 36001);
    // The question is asked by creation number. No entry was created as 36002, so the answer is -1
    // although a button now carries that command.
    EXPECT_EQ(bar->GetButtonCommand(36002), -1);
    EXPECT_EQ(peer->redraws, 1);
}

TEST_F(QToolBarTest, AHiddenEntryLeavesTheBarAndComesBackWithItsCommand)
{
    bar->AddButton(ToolBarButton(36001, "Zoom", -1), false);
    bar->AddSplitButton(ToolBarButton(36002, "Layout", -1), true);
    bar->AddButtonToPopup(36002, ToolBarButton(36003, "Stacked", -1), false);
    bar->AddButton(ToolBarButton(36004, "Reset", -1), false);

    bar->ShowButton(36002, false);
    // The toolbar still holds the hidden entry at index 1, while the peer is given only its
    // neighbours.
    EXPECT_EQ(peer->tools, (std::vector<QToolBar::Entry*>{bar->GetEntries()[0].get(),
                                                           bar->GetEntries()[2].get()}));
    bar->ShowButton(36002, false); // already hidden: no rebuild
    EXPECT_EQ(peer->rebuilds, 1);

    // A hidden entry still answers by its creation number and keeps a new command.
    bar->ChangeButtonCommand(36002, 36012);
    // The entry is now found by its new command, though it was created as 36002.
    bar->ShowButton(36012, true);
    ASSERT_EQ(peer->tools.size(), 3u);
    // It returns to its old place between the two buttons, with its pop-up entry still attached.
    EXPECT_EQ(peer->tools[1]->number, 36012);
    EXPECT_EQ(peer->tools[1]->creationNumber, 36002);
    EXPECT_EQ(bar->GetButtonCommand(36002), 36012);
    EXPECT_EQ(FakeToolBarPeer::List(peer->tools[1]->entries), "36003 Stacked; ");

    // A pop-up's entry is hidden in its menu; the bar stays as it is.
    bar->ShowButton(36003, false);
    EXPECT_FALSE(bar->Find(36003)->visible);
    // The two rebuilds are the hiding and the showing of the split button. Neither a pop-up entry
    // nor an unknown number may add another.
    EXPECT_EQ(peer->rebuilds, 2);
    bar->ShowButton(39999, false);
    EXPECT_EQ(peer->rebuilds, 2);
}

TEST_F(QToolBarTest, AHostedWindowAnswersToNoCommandAndHidesByItsControl)
{
    QControlsSupervisor supervisor;
    // The slider is given -1, the same number as the unnamed button below, so a lookup by number
    // alone could confuse the two.
    QControl slider(&supervisor, QControl::kSlider, -1, nullptr);
    QControl other(&supervisor, QControl::kSlider, 2, nullptr);
    bar->AddButton(ToolBarButton(36001, "Zoom", -1), false);
    bar->AddWindowControl(slider);
    bar->AddButton(ToolBarButton(-1, "Unnamed", -1), false);
    ASSERT_EQ(peer->tools.size(), 3u);
    QToolBar::Entry* hosted = peer->tools[1];
    EXPECT_EQ(hosted->kind, QToolBar::Entry::Kind::Window);
    // The button numbered -1 is found, never the window.
    EXPECT_EQ(bar->Find(-1), peer->tools[2]);

    // This control was never put on the bar, so hiding it must not cause a rebuild.
    bar->ShowControl(other, false);
    EXPECT_EQ(peer->rebuilds, 0);
    bar->ShowControl(slider, false);
    EXPECT_EQ(peer->tools, (std::vector<QToolBar::Entry*>{bar->GetEntries()[0].get(),
                                                           bar->GetEntries()[2].get()}));
    bar->ShowControl(slider, true);
    ASSERT_EQ(peer->tools.size(), 3u);
    // The same entry object comes back in its old place, not a new one made for the control.
    EXPECT_EQ(peer->tools[1], hosted);

    // The bar passes the question on to its peer, which compares addresses, so only the peer
    // itself is recognised.
    EXPECT_TRUE(bar->IsCommandBar(peer));
    EXPECT_FALSE(bar->IsCommandBar(&supervisor));
}

TEST_F(QToolBarTest, ComboBoxesRefuseATextTheyListAlready)
{
    NStringArray texts;
    (void)texts.Add("Linear");
    (void)texts.Add("Log");
    bar->AddComboBox(36101, texts, "Log", 1, 80);
    EXPECT_EQ(peer->items, (std::vector<std::string>{"Linear", "Log"}));
    EXPECT_TRUE(peer->tools[0]->beginGroup);
    // "Log" is listed already, so the call fails, the list stays at two items and the selection
    // stays on index 1.
    EXPECT_FALSE(bar->AddComboItem(36101, "Log", true));
    EXPECT_EQ(peer->items.size(), 2u);
    EXPECT_EQ(bar->GetComboSelection(36101), 1);
    EXPECT_TRUE(bar->AddComboItem(36101, "Square root", true));
    // The new text is appended at index 2 and, as the last argument asks, becomes the selection.
    EXPECT_EQ(bar->GetComboSelection(36101), 2);
    EXPECT_TRUE(bar->RemoveComboItem(36101, "Linear"));
    // Removing a text that is not listed also counts as success, since the box then lacks it
    // either way.
    EXPECT_TRUE(bar->RemoveComboItem(36101, "absent"));
    NString text;
    EXPECT_TRUE(bar->GetComboItemText(36101, 0, text));
    // "Linear" is gone, so "Log" has moved up to index 0.
    EXPECT_EQ(Str(text), "Log");
    EXPECT_FALSE(bar->GetComboItemText(36101, -1, text));
    // No combo box has the number 36102: changes fail with false and the selection reads as -1.
    EXPECT_FALSE(bar->AddComboItem(36102, "x", false));
    EXPECT_EQ(bar->GetComboSelection(36102), -1);
    EXPECT_FALSE(bar->SetComboItems(36102, texts, 0));
}

void FillTemplates(void* data, CommandWithDynamicPopup& popup)
{
    // The counter behind data grows with each fill and goes into the captions, so an entry shows
    // which fill made it. The first fill adds "Template 1.0", the second "Template 2.0" and
    // "Template 2.1".
    const int count = ++*static_cast<int*>(data);
    for (int i = 0; i < count; ++i)
        popup.AddButton(NStr(("Template " + std::to_string(count) + "." + std::to_string(i)).c_str()),
                        55555 + i, i == 1);
}

TEST_F(QToolBarTest, ADynamicPopUpHoldsOnlyTheEntriesOfItsLastFill)
{
    int fills = 0;
    QToolBar::Entry& popup =
        bar->AddDynamicPopup(ToolBarButton(36201, "Templates", -1), &fills, &FillTemplates, false);
    bar->OpenPopup(popup);
    // The second opening must empty the pop-up before filling it, or "Template 1.0" would still be
    // listed in front.
    bar->OpenPopup(popup);
    EXPECT_EQ(FakeToolBarPeer::List(popup.entries),
              "55555 Template 2.0; | 55556 Template 2.1; ");
}

/// A menu bar holding command 36301 as an entry that opens a pop-up.
class OnePopupBar : public QMenuBar::Peer
{
public:
    int GetTopCount() override { return 1; }
    QMenuBar::Popup GetTopPopup(int) override { return Handle<QMenuBar::Popup>(0); }
    // Popup 0 is the top menu and holds only control 1. That control opens popup 1, which holds
    // controls 2, 3 and 4.
    int GetCount(QMenuBar::Popup popup) override { return Index(popup) == 0 ? 1 : 3; }
    QMenuBar::Control GetControl(QMenuBar::Popup popup, int index) override
    {
        return Handle<QMenuBar::Control>(Index(popup) == 0 ? 1 : 2 + index);
    }
    QMenuBar::Popup GetPopup(QMenuBar::Control control) override
    {
        return Index(control) == 1 ? Handle<QMenuBar::Popup>(1) : nullptr;
    }
    int GetNumber(QMenuBar::Control control) override
    {
        // Indexed by control, with slot 0 unused. Control 3 has the number -1 and no caption and
        // acts as a separator, which is why the copied "&Tiled" starts a group.
        const int numbers[] = {-1, 36301, 36302, -1, 36303};
        return numbers[Index(control)];
    }
    NString GetCaption(QMenuBar::Control control) override
    {
        const char* captions[] = {"", "&Layout", "&Stacked", "", "&Tiled"};
        return NString(captions[Index(control)]);
    }
    void SetEnabled(QMenuBar::Control, bool) override {}
    void SetChecked(QMenuBar::Control control, bool checked) override
    {
        this->checked[Index(control)] = checked;
    }
    bool IsChecked(QMenuBar::Control control) override { return checked[Index(control)]; }
    void SetCaption(QMenuBar::Control, const NBaseString&) override {}
    void Remove(QMenuBar::Control) override {}

    bool checked[5] = {};

private:
    template <class H> static H Handle(int index)
    {
        // Adding one keeps index 0 apart from a null handle, which GetPopup returns for a control
        // without a pop-up. Index takes the one off again.
        return reinterpret_cast<H>(static_cast<std::intptr_t>(index + 1));
    }
    template <class H> static int Index(H handle)
    {
        return int(reinterpret_cast<std::intptr_t>(handle)) - 1;
    }
};

TEST_F(QToolBarTest, MainFrameButtonsCopyTheMenuBarOrNameTheCommand)
{
    QApplication application;
    OnePopupBar menu;
    application.GetMenuBar().SetPeer(&menu);
    // The commands and the menu bar have to be in place before the toolbar is built, because its
    // constructor looks up each number in its list.
    ProbeCmd layout("Image Layout", 36301);
    ProbeCmd first("Detect Peaks", 36310, 16, 0);
    ProbeCmd second("Match Peaks", 36320);

    auto made = std::make_unique<FakeToolBarPeer>();
    FakeToolBarPeer& fake = *made;
    // -1 makes the next entry start a group. 36399 has neither a command nor a menu entry, so no
    // button is made for it.
    QToolBar main(std::move(made), {36310, -1, 36320, 36399, 36301});
    EXPECT_EQ(FakeToolBarPeer::List(main.GetEntries()),
              "36310 Detect Peaks; | 36320 Match Peaks; 36301 Image Layout; ");
    ASSERT_EQ(fake.tools.size(), 3u);
    // 36301 opens a pop-up in the menu bar, so its button becomes one too and copies the entries.
    // Its own caption still comes from the command, "Image Layout" rather than "&Layout".
    EXPECT_EQ(fake.tools[2]->kind, QToolBar::Entry::Kind::Popup);
    EXPECT_EQ(FakeToolBarPeer::List(fake.tools[2]->entries), "36302 &Stacked; | 36303 &Tiled; ");

    // The states come from the commands and the menu bar's checks.
    application.GetMenuBar().SetChecked(36301, true);
    // The check set in the menu bar reaches the button only through this call, which reads the
    // states anew and passes each of the three entries to the peer in bar order.
    main.UpdateCommandStates();
    EXPECT_FALSE(fake.tools[0]->enabled);
    EXPECT_TRUE(fake.tools[1]->enabled);
    EXPECT_FALSE(fake.tools[1]->checked);
    EXPECT_TRUE(fake.tools[2]->checked);
    EXPECT_EQ(fake.updates, (std::vector<int>{36310, 36320, 36301}));
    // The menu is declared after the application and is destroyed before it, so it is detached
    // here to leave no pointer to a dead object.
    application.GetMenuBar().SetPeer(nullptr);
}
} // namespace

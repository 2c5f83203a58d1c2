/*
 * Tests how QMenuBar finds entries, changes them, and logs changes so that they can be replayed on
 * a new bar. The bar works through a Peer, here a tree of plain nodes whose addresses serve as the
 * popup and control handles. A test calls the bar and then looks at the nodes, reached by their
 * caption path. Switching the peer stands for loading another menu.
 */
#include "ui/QMenuBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Str(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

/// One entry of a test menu: a pop-up when it has entries (or is marked so).
struct MenuShape
{
    const char* caption;
    int number;
    std::vector<MenuShape> entries = {};
    // Marks a pop-up that has no entries, which could not be told from a plain entry otherwise;
    // "Empty" in the test menu uses it.
    bool popup = false;
};

/// A menu bar of nodes built from specs; every change is visible in the nodes.
class FakeMenuBar : public QMenuBar::Peer
{
public:
    struct Node
    {
        std::string caption;
        int number;
        bool enabled = true;
        bool checked = false;
        bool popup = false;
        // Held by pointer so that a node keeps its address when a sibling is erased and the vector
        // shifts. The handles given to QMenuBar are these addresses.
        std::vector<std::unique_ptr<Node>> entries;
    };

    explicit FakeMenuBar(const std::vector<MenuShape>& top)
    {
        for (const MenuShape& shape : top)
            m_top.push_back(Make(shape));
    }

    int GetTopCount() override { return int(m_top.size()); }
    QMenuBar::Popup GetTopPopup(int index) override
    {
        Node* node = m_top[std::size_t(index)].get();
        // A null handle tells the caller that the entry opens no pop-up.
        return node->popup ? reinterpret_cast<QMenuBar::Popup>(node) : nullptr;
    }
    int GetCount(QMenuBar::Popup popup) override { return int(AsNode(popup)->entries.size()); }
    QMenuBar::Control GetControl(QMenuBar::Popup popup, int index) override
    {
        return reinterpret_cast<QMenuBar::Control>(AsNode(popup)->entries[std::size_t(index)].get());
    }
    QMenuBar::Popup GetPopup(QMenuBar::Control control) override
    {
        Node* node = AsNode(control);
        // A nested pop-up and the entry that opens it are the same node, so both handles carry one
        // address.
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
    // Destroys the node with everything below it, so handles to any of them are invalid
    // afterwards. The search starts below the top level: a top-level entry is not removed, and an
    // unknown handle changes nothing.
    void Remove(QMenuBar::Control control) override
    {
        Node* node = AsNode(control);
        for (auto& top : m_top)
            if (RemoveFrom(*top, node))
                return;
    }

    /// The node reached by the caption path, "" when none.
    Node* At(const std::vector<std::string>& path)
    {
        // Points to the entries to search next and moves down one level with each caption matched.
        // Among siblings with equal captions the first is taken; an empty path gives null.
        std::vector<std::unique_ptr<Node>>* level = &m_top;
        Node* node = nullptr;
        for (const std::string& caption : path)
        {
            auto found = std::find_if(level->begin(), level->end(),
                                      [&](const auto& n) { return n->caption == caption; });
            if (found == level->end())
                return nullptr;
            node = found->get();
            level = &node->entries;
        }
        return node;
    }
    /// The path of captions to control.
    std::string PathOf(QMenuBar::Control control)
    {
        std::string path;
        for (auto& top : m_top)
            if (Trace(*top, AsNode(control), path))
                return path;
        return "";
    }

private:
    // One template serves both handle types. The cast back is valid because each handle was made
    // from a Node pointer.
    template <class Handle> static Node* AsNode(Handle handle)
    {
        return reinterpret_cast<Node*>(handle);
    }
    static std::unique_ptr<Node> Make(const MenuShape& shape)
    {
        auto node = std::make_unique<Node>();
        node->caption = shape.caption;
        node->number = shape.number;
        // Having entries is enough to make a pop-up; the flag matters just for an empty one.
        node->popup = shape.popup || !shape.entries.empty();
        for (const MenuShape& entry : shape.entries)
            node->entries.push_back(Make(entry));
        return node;
    }
    // Searches depth first, testing an entry before what lies below it. It returns straight after
    // the erase, because the loop's iterator is no longer valid then.
    static bool RemoveFrom(Node& parent, Node* node)
    {
        for (auto it = parent.entries.begin(); it != parent.entries.end(); ++it)
        {
            if (it->get() == node)
            {
                parent.entries.erase(it);
                return true;
            }
            if (RemoveFrom(**it, node))
                return true;
        }
        return false;
    }
    // Builds the path from the end: the target writes its own caption, and each ancestor puts its
    // caption in front as the recursion returns. For number 202 that gives "&Find",
    // "Deeper/&Find", "Deep/Deeper/&Find" and finally "&Edit/Deep/Deeper/&Find". The path is left
    // untouched when the target is not found.
    static bool Trace(Node& node, Node* target, std::string& path)
    {
        if (&node == target)
        {
            path = node.caption;
            return true;
        }
        for (auto& entry : node.entries)
            if (Trace(*entry, target, path))
            {
                path = node.caption + "/" + path;
                return true;
            }
        return false;
    }

    std::vector<std::unique_ptr<Node>> m_top;
};

/// The test menu: numbers and captions repeat at several depths to show the search order.
const std::vector<MenuShape> kTestMenu = {
    {"&File", 100, {{"&Open", 101}, {"&Tutorials", 102}, {"Tutorials", 103}}},
    {"&Edit",
     -1,
     {{"Deep", -1, {{"&Find", 201}, {"Deeper", -1, {{"&Find", 202}}}}},
      {"Other", -1, {{"&Find", 203}, {"&Open", 204}}},
      {"&Find", 205}}},
    {"&View", -1, {{"Sub", -1, {{"&Find", 301}}}, {"Sub2", -1, {{"&Find", 302}}}}},
    {"&Help", -1, {{"&Contents", 400}, {"Nested", -1, {{"Numbered", 500}}}, {"Empty", -1, {}, true}}},
};

struct FindCase
{
    const char* name;
    int number;             // -1: find by caption
    const char* caption;
    const char* expected;   // path, "" for none
};

class QMenuBarTest : public ::testing::Test
{
protected:
    QMenuBarTest() { bar.SetPeer(&peer); }

    // Declared before bar, so it exists before the bar is given its address and is destroyed after
    // the bar.
    FakeMenuBar peer{kTestMenu};
    QMenuBar bar;
};

TEST_F(QMenuBarTest, FindingFollowsTheSearchOrder)
{
    // Number 100 belongs to "&File" itself and is not found, since the search covers what is
    // inside the pop-ups. For "&Find", entry 205 stands last in "&Edit" yet beats 201 and 202,
    // which come earlier but lie deeper.
    const FindCase cases[] = {
        {"top-level entries never match", 100, "", ""},
        {"a pop-up's own entries first", 101, "", "&File/&Open"},
        {"caption: own entries before deeper ones", -1, "&Find", "&Edit/&Find"},
        {"caption: the first top-level pop-up with a match stops", -1, "&Open", "&File/&Open"},
        {"a match in a nested pop-up", -1, "Numbered", "&Help/Nested/Numbered"},
        {"deep numbers", 202, "", "&Edit/Deep/Deeper/&Find"},
        {"absent", 999, "", ""},
    };
    for (const FindCase& c : cases)
    {
        const QMenuBar::Control control = c.number >= 0
                                              ? bar.FindControl(c.number)
                                              : bar.FindControlByCaption(NStr(c.caption));
        // A null result is turned into the empty string, which is how the table writes "not
        // found".
        EXPECT_EQ(control != nullptr ? peer.PathOf(control) : "", c.expected) << c.name;
    }
    // In "&View" no pop-up holds "&Find" itself: of the two found below, the last wins.
    FakeMenuBar view({kTestMenu[2]});
    bar.SetPeer(&view);
    EXPECT_EQ(view.PathOf(bar.FindControlByCaption("&Find")), "&View/Sub2/&Find");
    // In "&Edit" the pop-up's own "&Find" comes first; without it, "Other" (found last) wins
    // over "Deep".
    FakeMenuBar edit({{"&Edit", -1, {kTestMenu[1].entries[0], kTestMenu[1].entries[1]}}});
    bar.SetPeer(&edit);
    EXPECT_EQ(edit.PathOf(bar.FindControlByCaption("&Find")), "&Edit/Other/&Find");
}

TEST_F(QMenuBarTest, RemovingByCaptionComparesTheAmpersandToo)
{
    // The number -1 selects by caption. Entries 102 and 103 differ by the ampersand alone, so
    // exactly one may go.
    bar.RemoveItem({-1, "&Tutorials"});
    EXPECT_EQ(peer.At({"&File", "&Tutorials"}), nullptr);
    EXPECT_NE(peer.At({"&File", "Tutorials"}), nullptr);
    // Just "Tutorials" is left of the two, and a caption that differs from it in ampersand and
    // case must not remove it.
    bar.RemoveItem({-1, "&tutorials"});
    EXPECT_NE(peer.At({"&File", "Tutorials"}), nullptr);
}

TEST_F(QMenuBarTest, ReplayAppliesTheLogInOrderToANewBarAndLogsNothing)
{
    bar.RemoveItem({-1, "Test"}); // absent now, logged all the same
    bar.SetItemChecked({101, ""}, true);
    bar.SetText(400, "&Manual");
    bar.SetItemChecked({101, ""}, false);
    bar.RemoveItem({204, ""});
    bar.SetEnabled(205, false); // not logged
    // Six calls were made, and all but SetEnabled are in the log, including the removal that found
    // nothing.
    ASSERT_EQ(bar.GetLog().GetCount(), 5);

    // The new bar does have a "Test" entry, so the removal that had no effect earlier takes effect
    // on replay.
    FakeMenuBar reloaded({{"&File", -1, {{"&Open", 101}, {"Test", 104}}}, kTestMenu[1], kTestMenu[3]});
    bar.SetPeer(&reloaded);
    // Checked beforehand, so the unchecked state found later must come from the replay. The log
    // checks 101 and then unchecks it; applied in reverse order, it would end up checked.
    reloaded.At({"&File", "&Open"})->checked = true;
    bar.Replay();
    // If the replay logged its own changes, the log would grow from 5 to 10 here and double with
    // every further reload.
    EXPECT_EQ(bar.GetLog().GetCount(), 5);
    EXPECT_EQ(reloaded.At({"&File", "Test"}), nullptr);
    EXPECT_FALSE(reloaded.At({"&File", "&Open"})->checked); // checked, then unchecked
    EXPECT_NE(reloaded.At({"&Help", "&Manual"}), nullptr);
    EXPECT_EQ(reloaded.At({"&Edit", "Other", "&Open"}), nullptr);
    // Entry 205 was disabled on the old bar, but that was not logged, so the new bar keeps it
    // enabled.
    EXPECT_TRUE(reloaded.At({"&Edit", "&Find"})->enabled);

    // In order of the calls above: removing is 2, checking 0, setting a text 3, unchecking 1, and
    // removing 2 again.
    const int kinds[] = {2, 0, 3, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar.GetLog()[i]->kind, kinds[i]) << i;
    EXPECT_EQ(Str(bar.GetLog()[0]->caption), "Test");
    // A record keeps the selector it was given: -1 with a caption here, and a number with an empty
    // caption for the text change.
    EXPECT_EQ(bar.GetLog()[0]->number, -1);
    EXPECT_EQ(Str(bar.GetLog()[2]->text), "&Manual");
    EXPECT_TRUE(bar.GetLog()[2]->caption.IsEmpty());
}

TEST_F(QMenuBarTest, EnableAllReachesEveryEntryButThoseThatOpenPopUps)
{
    bar.EnableAll(false);
    EXPECT_FALSE(peer.At({"&File", "&Open"})->enabled);
    EXPECT_FALSE(peer.At({"&Edit", "Deep", "Deeper", "&Find"})->enabled);
    EXPECT_TRUE(peer.At({"&Edit", "Deep"})->enabled);
    // Being a pop-up is what exempts an entry, not having entries: "Empty" has none and still
    // stays enabled.
    EXPECT_TRUE(peer.At({"&Help", "Empty"})->enabled);
    EXPECT_TRUE(peer.At({"&File"})->enabled);
}

TEST_F(QMenuBarTest, IsCheckedAnswersTheEntryOrElseItsAction)
{
    EXPECT_FALSE(bar.IsChecked(101));
    // Sets the check on the entry and on the action behind it, which is why the answer survives
    // when the entry alone is cleared below.
    bar.SetChecked(101, true);
    EXPECT_TRUE(bar.IsChecked(101));
    // The entry lost its check (a reloaded bar); the action still holds it.
    peer.At({"&File", "&Open"})->checked = false;
    EXPECT_TRUE(bar.IsChecked(101));
    // Has to clear both places; a check left in the action would still answer true.
    bar.SetChecked(101, false);
    EXPECT_FALSE(bar.IsChecked(101));
    // No entry: false, whatever the action says.
    bar.SetChecked(999, true);
    EXPECT_FALSE(bar.IsChecked(999));
    // Without a peer there is no entry to find, so the answer must be false and nothing may be
    // asked of the missing peer.
    bar.SetPeer(nullptr);
    EXPECT_FALSE(bar.IsChecked(101));
}
} // namespace

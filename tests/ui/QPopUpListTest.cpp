#include "ui/QPopUpList.h"

#include "FakeListPeers.h"
#include "base/NStringArray.h"
#include "ui/QControlsSupervisor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using fake_list::ListPeer;

int g_actions = 0;

void CountAction(QControlsSupervisor* /*supervisor*/, QControl* /*control*/)
{
    ++g_actions;
}

/// An active window with pop-up list 1400 over a fake drop-down list of a, b, c.
class QPopUpListFixture : public ::testing::Test
{
protected:
    QPopUpListFixture()
        : peer(new ListPeer({"a", "b", "c"})), list(new QPopUpList(peer, &supervisor, 1400))
    {
        g_actions = 0;
        list->SetActionCallback(&CountAction);
        supervisor.SetActive(true);
    }

    QControlsSupervisor supervisor;
    ListPeer* peer;   // owned by list
    QPopUpList* list; // owned by supervisor
};

TEST_F(QPopUpListFixture, SelectionOutOfRangeKeepsTheSelection)
{
    list->SetSelection(1);
    for (const int index : {5, 3, -1})
    {
        SCOPED_TRACE(index);
        list->SetSelection(index);
        EXPECT_EQ(list->GetSelection(), 1);
    }
    list->SetSelection(2);
    EXPECT_EQ(supervisor.GetControlValue(1400), 2);
    EXPECT_EQ(g_actions, 0);
}

TEST_F(QPopUpListFixture, AddItemsAppendsInOrderAndInsertAppendsPastTheEnd)
{
    NStringArray more;
    (void)more.Add("d");
    (void)more.Add("e");
    list->AddItems(more);
    list->InsertItem("x", 9);
    list->InsertItem("y", -4);
    list->InsertItem("z", 0);
    EXPECT_EQ(peer->items, (std::vector<std::string>{"z", "a", "b", "c", "d", "e", "x", "y"}));
    EXPECT_EQ(list->FindItem("e"), 5);
    EXPECT_EQ(list->FindItem("E"), -1);
    NString text("stale");
    list->GetItemText(8, text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(QPopUpListFixture, EditTextIsReadUpTo255Characters)
{
    list->SetText(NString(std::string(300, 'm').c_str()));
    NString text;
    list->GetText(text);
    EXPECT_EQ(text.GetLength(), 255);

    // 127 two-byte characters and one more: the cut falls inside the last one.
    std::string umlauts;
    for (int i = 0; i < 128; ++i)
        umlauts += "\xC3\xBC";
    list->SetText(NString(umlauts.c_str()));
    list->GetText(text);
    EXPECT_EQ(std::string(text.GetText()), umlauts.substr(0, 254));
    EXPECT_EQ(g_actions, 0);
}
} // namespace

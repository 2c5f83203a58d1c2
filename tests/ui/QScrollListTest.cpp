#include "ui/QScrollList.h"

#include "FakeListPeers.h"
#include "base/ReportAssertion.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QPopUpList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using fake_list::ListPeer;

std::vector<std::string> Entries(QScrollList& list)
{
    std::vector<std::string> out;
    NString text;
    for (int i = 0; i < list.GetCount(); ++i)
    {
        list.GetItemText(i, text);
        out.emplace_back(text.GetText());
    }
    return out;
}

/// Scroll list 1500 over a fake list box.
class QScrollListFixture : public ::testing::Test
{
protected:
    void Make(std::vector<std::string> entries, bool multiple = false)
    {
        peer = new ListPeer(std::move(entries), multiple);
        list = new QScrollList(peer, &supervisor, 1500);
    }

    QControlsSupervisor supervisor;
    ListPeer* peer = nullptr;    // owned by list
    QScrollList* list = nullptr; // owned by supervisor
};

struct InsertCase
{
    const char* name;
    int index;
    std::vector<std::string> expected;
};

class QScrollListInsert : public QScrollListFixture,
                          public ::testing::WithParamInterface<InsertCase>
{
};

TEST_P(QScrollListInsert, PlacesEntryOrAppends)
{
    Make({"a", "b", "c"});
    list->InsertItem("x", GetParam().index);
    EXPECT_EQ(Entries(*list), GetParam().expected);
    EXPECT_GT(peer->repaints, 0);
}

INSTANTIATE_TEST_SUITE_P(Indexes, QScrollListInsert,
                         ::testing::Values(InsertCase{"First", 0, {"x", "a", "b", "c"}},
                                           InsertCase{"Middle", 2, {"a", "b", "x", "c"}},
                                           InsertCase{"AtCount", 3, {"a", "b", "c", "x"}},
                                           InsertCase{"PastTheEnd", 7, {"a", "b", "c", "x"}},
                                           InsertCase{"Negative", -1, {"a", "b", "c", "x"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QScrollListFixture, DeleteOutOfRangeKeepsEntriesButRepaints)
{
    Make({"a", "b", "c"});
    for (const int index : {-1, 3})
    {
        SCOPED_TRACE(index);
        const int before = peer->repaints;
        list->DeleteItem(index);
        EXPECT_EQ(Entries(*list), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(peer->repaints, before + 1);
    }
    list->DeleteItem(1);
    EXPECT_EQ(Entries(*list), (std::vector<std::string>{"a", "c"}));
}

TEST_F(QScrollListFixture, ItemTextOutOfRangeIsEmptyAndFindIsCaseSensitive)
{
    Make({"Peak", "peak", "Mass"});
    NString text("stale");
    list->GetItemText(3, text);
    EXPECT_TRUE(text.IsEmpty());
    list->GetItemText(-1, text);
    EXPECT_TRUE(text.IsEmpty());

    EXPECT_EQ(list->FindItem("peak"), 1);
    EXPECT_EQ(list->FindItem("Peak"), 0);
    EXPECT_EQ(list->FindItem("MASS"), -1);
    EXPECT_EQ(list->FindItem("Pea"), -1);
}

TEST_F(QScrollListFixture, NextSelectedWalksAMultipleSelection)
{
    Make({"0", "1", "2", "3", "4", "5"}, true);
    ASSERT_TRUE(list->IsMultipleSelection());
    list->SetSelected(1, true);
    list->SetSelected(4, true);
    EXPECT_EQ(list->GetNextSelected(-1), 1);
    EXPECT_EQ(list->GetNextSelected(1), 4);
    EXPECT_EQ(list->GetNextSelected(4), -1);
    EXPECT_EQ(supervisor.GetControlValue(1500), 1);

    list->SetSelected(1, false);
    EXPECT_EQ(peer->selected, (std::vector<bool>{false, false, false, false, true, false}));
}

TEST_F(QScrollListFixture, SingleSelectionAnswersTheSelectionWhateverAfterIs)
{
    Make({"a", "b", "c", "d"});
    list->SetSelected(2, true);
    for (const int after : {-1, 0, 2, 3})
    {
        SCOPED_TRACE(after);
        EXPECT_EQ(list->GetNextSelected(after), 2);
    }
    list->SetSelected(3, true);
    EXPECT_EQ(peer->selected, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(supervisor.GetControlValue(1500), 3);
}

TEST_F(QScrollListFixture, SingleSelectionDeselectingAnyEntryClearsTheSelection)
{
    Make({"a", "b", "c"});
    list->SetSelected(0, true);
    list->SetSelected(2, false);
    EXPECT_EQ(list->GetNextSelected(-1), -1);
    EXPECT_EQ(supervisor.GetControlValue(1500), -1);
}

TEST_F(QScrollListFixture, SelectingOutOfRangeChangesNothing)
{
    for (const bool multiple : {false, true})
    {
        SCOPED_TRACE(multiple);
        Make({"a", "b"}, multiple);
        list->SetSelected(1, true);
        list->SetSelected(2, true);
        list->SetSelected(-1, true);
        EXPECT_EQ(peer->selected, (std::vector<bool>{false, true}));
        delete list;
    }
}

struct Raised : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

TEST_F(QScrollListFixture, TypedGetterOfAnotherKindRaisesTheConversionError)
{
    Make({"a"});
    auto* popUp = new QPopUpList(new ListPeer, &supervisor, 1501);
    EXPECT_EQ(supervisor.GetScrollList(1500), list);
    EXPECT_EQ(supervisor.GetPopUpList(1501), popUp);

    const NAssertionReporter previous = InstallAssertionReporter(
        [](const char* expression, const char*, const char*, int) { throw Raised(expression); });
    try
    {
        (void)supervisor.GetScrollList(1501);
        ADD_FAILURE() << "no conversion error";
    }
    catch (const Raised& raised)
    {
        EXPECT_STREQ(raised.what(), "Can not convert 'QControl' in 'QScrollList'.");
    }
    (void)InstallAssertionReporter(previous);
}
} // namespace

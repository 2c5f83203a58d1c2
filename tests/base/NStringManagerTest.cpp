/*
 * Exercises shared strings: handles whose texts differ only in case point to one reference-counted
 * entry in a slot of their manager. Setting, assigning, emptying or destroying a handle moves the
 * counts, and an entry whose count drops to zero frees its slot for a later text. The fixture has
 * two managers so that handles can change between them, and it keeps the handles it makes until
 * the test ends. Checks look at the entry pointer, its count and the number of used slots
 * together, since a leaked or doubled reference shows up there.
 */
#include "base/NStringManager.h"

#include "base/NSharedString.h"
#include "base/NStringArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
NHashString Key(const char* text)
{
    return NHashString(NStr(text));
}

// Reads the text stored in the entry, not the key last given to Set, so it shows whose upper and
// lower case was kept.
std::string Text(const NSharedString& s)
{
    const NString& text = s.GetKey().GetText();
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

class NStringManagerTest : public ::testing::Test
{
protected:
    /// A handle on a new text; the manager outlives every handle made here.
    NSharedString& Hold(const char* text)
    {
        // Each handle has its own allocation, so references returned earlier stay valid when the
        // vector grows.
        m_handles.push_back(std::make_unique<NSharedString>(m_manager));
        // EXPECT is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(m_handles.back()->Set(Key(text)));
        return *m_handles.back();
    }

    // The 2 is no upper limit, as one test below holds five texts at once.
    NStringManager m_manager{2};
    NStringManager m_other{2};
    // Declared after the managers and therefore destroyed before them, so each handle can still
    // release its entry to a living manager.
    std::vector<std::unique_ptr<NSharedString>> m_handles;
};
} // namespace

TEST_F(NStringManagerTest, TextsDifferingInCaseShareOneEntry)
{
    NSharedString& a = Hold("Peptide");
    NSharedString& b = Hold("PEPTIDE");
    ASSERT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData()->GetRefCount(), 2);
    EXPECT_EQ(m_manager.GetUsedCount(), 1);
    // The entry keeps the case of the first text acquired.
    EXPECT_EQ(Text(b), "Peptide");
    EXPECT_TRUE(b.Equals(Key("peptide")));

    // Read while the handle still refers to the entry, because emptying it leads the handle
    // elsewhere.
    const int slot = a.GetData()->GetIndex();
    a.SetEmpty();
    EXPECT_EQ(b.GetData()->GetRefCount(), 1);
    b.SetEmpty();
    EXPECT_EQ(m_manager.GetUsedCount(), 0);
    // Neither a slot nor the -1 used for a miss, so a changed value shows that Find wrote it.
    int freeSlot = -2;
    EXPECT_EQ(m_manager.Find(Key("Peptide"), freeSlot), -1);
    EXPECT_EQ(freeSlot, slot);

    NSharedString& c = Hold("Protein");
    EXPECT_EQ(c.GetData()->GetIndex(), slot);
    // A reused slot must take over the new text along with the index.
    EXPECT_EQ(Text(c), "Protein");
}

TEST_F(NStringManagerTest, NewTextTakesLowestFreeSlotElseAppends)
{
    NSharedString& s0 = Hold("s0");
    Hold("s1");
    NSharedString& s2 = Hold("s2");
    Hold("s3");
    // Slot 2 is released before slot 0, yet the next text takes slot 0: the position decides, not
    // which slot has been free longest.
    s2.SetEmpty();
    s0.SetEmpty();
    EXPECT_EQ(m_manager.GetUsedCount(), 2);

    struct Case
    {
        const char* text;
        int slot;
    };
    // The first two texts fill the gaps at 0 and 2. Then nothing is free, so the third goes behind
    // slot 3, and two old plus three new entries make five.
    const Case cases[] = {{"n0", 0}, {"n2", 2}, {"n4", 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Hold(c.text).GetData()->GetIndex(), c.slot);
    }
    EXPECT_EQ(m_manager.GetUsedCount(), 5);
}

TEST_F(NStringManagerTest, FindScansDownAndReportsLowestFreeSlotMet)
{
    Hold("s0");
    NSharedString& s1 = Hold("s1");
    Hold("s2");
    NSharedString& s3 = Hold("s3");
    s1.SetEmpty();
    s3.SetEmpty();

    struct Case
    {
        const char* name;
        const char* text;
        int found;
        int freeSlot;
    };
    // Slots: 0 "s0", 1 free, 2 "s2", 3 free.
    const Case cases[] = {
        {"FoundBelowBothFree", "S0", 0, 1},
        {"FoundBetween", "s2", 2, 3},
        {"MissSeesAll", "s1", -1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int freeSlot = -2;
        EXPECT_EQ(m_manager.Find(Key(c.text), freeSlot), c.found);
        EXPECT_EQ(freeSlot, c.freeSlot);
    }
}

TEST_F(NStringManagerTest, EmptyTextIsNeverCounted)
{
    NSharedString& a = Hold("abc");
    NSharedString empty(m_manager);
    ASSERT_TRUE(empty.Set(Key("")));
    // Empty text leads to one special entry of the manager. It is neither reference-counted nor
    // included in the used count, which stays at 1 for "abc".
    EXPECT_EQ(empty.GetData(), m_manager.GetEmptyEntry());
    EXPECT_EQ(m_manager.GetEmptyEntry()->GetRefCount(), 0);
    EXPECT_EQ(a.GetData()->GetRefCount(), 1);
    EXPECT_EQ(m_manager.GetUsedCount(), 1);

    NSharedString copy(m_manager);
    // Sharing the empty entry through Assign must leave its count alone too.
    copy.Assign(empty);
    EXPECT_EQ(m_manager.GetEmptyEntry()->GetRefCount(), 0);

    ASSERT_TRUE(a.Set(Key("")));
    EXPECT_EQ(a.GetData(), m_manager.GetEmptyEntry());
    EXPECT_EQ(m_manager.GetUsedCount(), 0);
}

TEST_F(NStringManagerTest, SetOfEqualTextKeepsEntryAndCount)
{
    NSharedString& a = Hold("abc");
    const NStringManager::SharedData* entry = a.GetData();
    ASSERT_TRUE(a.Set(Key("ABC")));
    EXPECT_EQ(a.GetData(), entry);
    // Setting an equal text must neither add a second reference nor release the entry, and the
    // stored case stays "abc".
    EXPECT_EQ(entry->GetRefCount(), 1);
    EXPECT_EQ(Text(a), "abc");

    ASSERT_TRUE(a.Set(Key("xyz")));
    // The old entry is released as the new one is taken, so one slot remains in use.
    EXPECT_EQ(m_manager.GetUsedCount(), 1);
    EXPECT_EQ(Text(a), "xyz");
}

TEST_F(NStringManagerTest, SetWithOtherManagerMovesTheHandle)
{
    NSharedString& a = Hold("abc");
    ASSERT_TRUE(a.Set(Key("ABC"), m_other));
    // An equal text is not enough to keep the entry when another manager is named; the handle
    // takes an entry there and gives up the old one.
    EXPECT_EQ(a.GetData()->GetOwner(), &m_other);
    EXPECT_EQ(m_manager.GetUsedCount(), 0);
    EXPECT_EQ(m_other.GetUsedCount(), 1);

    // The key belongs to the entry the move releases.
    ASSERT_TRUE(a.Set(a.GetKey(), m_manager));
    EXPECT_EQ(a.GetData()->GetOwner(), &m_manager);
    // The first manager no longer holds its "abc", so the new entry takes its text, with its case,
    // from the other manager's entry.
    EXPECT_EQ(Text(a), "ABC");
    EXPECT_EQ(m_other.GetUsedCount(), 0);

    // Later sets without a manager stay with the handle's current one.
    ASSERT_TRUE(a.Set(Key("def")));
    EXPECT_EQ(a.GetData()->GetOwner(), &m_manager);
}

TEST_F(NStringManagerTest, AssignSharesTheOtherEntry)
{
    NSharedString& a = Hold("abc");
    NSharedString& b = Hold("xyz");
    b.Assign(a);
    EXPECT_EQ(b.GetData(), a.GetData());
    EXPECT_EQ(a.GetData()->GetRefCount(), 2);
    EXPECT_EQ(m_manager.GetUsedCount(), 1);

    // Assigning itself, or a handle that already shares the entry, must leave the count at 2.
    b.Assign(b);
    b.Assign(a);
    EXPECT_EQ(a.GetData()->GetRefCount(), 2);

    NSharedString elsewhere(m_other);
    ASSERT_TRUE(elsewhere.Set(Key("ABC")));
    // Equal texts under different managers count as the same text but are separate entries. Assign
    // therefore has to go by the entry: b moves to the other one, giving counts of 2 there and 1
    // here.
    EXPECT_TRUE(elsewhere.IsSameAs(a));
    b.Assign(elsewhere);
    EXPECT_EQ(b.GetData(), elsewhere.GetData());
    EXPECT_EQ(elsewhere.GetData()->GetRefCount(), 2);
    EXPECT_EQ(a.GetData()->GetRefCount(), 1);
    b.SetEmpty();
}

TEST_F(NStringManagerTest, HandleReleasesOnDestruction)
{
    NSharedString& a = Hold("abc");
    {
        NSharedString b(m_manager);
        ASSERT_TRUE(b.Set(Key("abc")));
        NSharedString c(m_manager);
        ASSERT_TRUE(c.Set(Key("other")));
        EXPECT_EQ(a.GetData()->GetRefCount(), 2);
    }
    // Leaving the block drops b's reference to the shared entry, and the entry for "other", which
    // only c held, disappears.
    EXPECT_EQ(a.GetData()->GetRefCount(), 1);
    EXPECT_EQ(m_manager.GetUsedCount(), 1);
}

TEST_F(NStringManagerTest, GetStringsListsHighestSlotFirst)
{
    Hold("s0");
    NSharedString& s1 = Hold("s1");
    Hold("s2");
    s1.SetEmpty();

    NStringArray strings;
    // An element left from before shows that GetStrings replaces the content instead of adding to
    // it.
    ASSERT_TRUE(strings.Add(NStr("stale")));
    EXPECT_TRUE(m_manager.GetStrings(strings));
    ASSERT_EQ(strings.GetCount(), 2);
    // The released slot 1 is skipped, so slot 2 is followed directly by slot 0.
    EXPECT_STREQ(strings[0]->GetText(), "s2");
    EXPECT_STREQ(strings[1]->GetText(), "s0");
}

TEST(NStringManager, InstanceIsOneManager)
{
    // This manager is not created by the test and may already hold other texts, so only identity
    // is checked and no counts.
    NStringManager& manager = NStringManager::Instance();
    EXPECT_EQ(&NStringManager::Instance(), &manager);
    NSharedString a(manager);
    NSharedString b(manager);
    ASSERT_TRUE(a.Set(Key("Category")));
    ASSERT_TRUE(b.Set(Key("CATEGORY")));
    EXPECT_EQ(a.GetData(), b.GetData());
}

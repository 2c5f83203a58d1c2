/*
 * Checks QBaseList, a circular doubly linked list of untyped pointers, and QList, whose
 * QListIterator keeps its place while the list changes under it. Items are addresses of one-letter
 * variables, so a whole list or walk can be compared as a string: Fill builds a list and Letters
 * reads it back. A walk is Attach, then Get and Next in turn until Get answers false. The iterator
 * tests remove, insert or destroy something between those calls.
 */
#include "ui/QList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// The lists store the addresses of these variables, so searches go by identity and removing an
// item must not free it.
char a = 'a', b = 'b', c = 'c', d = 'd', e = 'e', x = 'x';

/// The items as letters, walked forward; the backward walk and the count must agree with it.
std::string Letters(const QBaseList& list)
{
    std::string forward;
    // The head carries no item and closes the ring. Both walks stop on coming back to it, and in
    // an empty list it is its own neighbour.
    const QBaseList::Node* head = list.GetHead();
    for (const QBaseList::Node* n = head->next; n != head; n = n->next)
        forward += *static_cast<const char*>(n->item);
    std::string backward;
    // Each letter goes in at the front, so an intact list gives the same string as the forward
    // walk. A wrong previous link, which the forward walk cannot notice, shows up as a difference.
    for (const QBaseList::Node* n = head->previous; n != head; n = n->previous)
        backward.insert(backward.begin(), *static_cast<const char*>(n->item));
    EXPECT_EQ(forward, backward) << "links disagree";
    EXPECT_EQ(int(forward.size()), list.GetCount());
    return forward;
}

void Fill(QBaseList& list, const std::vector<char*>& items)
{
    // The largest int is beyond any position here and clamps to the end, so the items keep their
    // given order.
    for (char* item : items)
        list.InsertAt(2147483647, item);
}

std::string Letter(const void* item)
{
    return item == nullptr ? "null" : std::string(1, *static_cast<const char*>(item));
}

struct BaseListCase
{
    const char* name;
    std::vector<char*> start;
    std::function<std::string(QBaseList&)> op; // answers what the operation answered
    std::string answer;
    std::string after;
};

TEST(QBaseList, PositionsClampAndSearchesFindTheLastNode)
{
    // Operations without a result use the comma operator to return an empty answer. GetAt and
    // InsertAt clamp a position, while RemoveRange with a start of -1 or equal to the count
    // removes nothing. RemoveRange answers the first item it took: on "abc", RemoveRange(1, 10)
    // answers b and leaves "a". Remove(&a) on "abac" takes index 2 and leaves "abc"; taking the
    // earlier node would leave "bac".
    const std::vector<BaseListCase> cases = {
        {"GetAtBeyondEndIsLast",
         {&a, &b, &c},
         [](QBaseList& l) { return Letter(l.GetAt(5)); },
         "c",
         "abc"},
        {"GetAtNegativeIsFirst",
         {&a, &b, &c},
         [](QBaseList& l) { return Letter(l.GetAt(-1)); },
         "a",
         "abc"},
        {"GetAtOnEmptyIsNull", {}, [](QBaseList& l) { return Letter(l.GetAt(0)); }, "null", ""},
        {"InsertAtNegativeGoesFirst",
         {&a, &b, &c},
         [](QBaseList& l) { return l.InsertAt(-3, &x), std::string(); },
         "",
         "xabc"},
        {"InsertAtCountAppends",
         {&a, &b, &c},
         [](QBaseList& l) { return l.InsertAt(l.GetCount(), &x), std::string(); },
         "",
         "abcx"},
        {"InsertAtMiddle",
         {&a, &b, &c},
         [](QBaseList& l) { return l.InsertAt(1, &x), std::string(); },
         "",
         "axbc"},
        {"InsertAtOnEmpty",
         {},
         [](QBaseList& l) { return l.InsertAt(-1, &x), std::string(); },
         "",
         "x"},
        {"IndexOfTwiceStoredIsLater",
         {&a, &b, &a},
         [](QBaseList& l) { return std::to_string(l.IndexOf(&a)); },
         "2",
         "aba"},
        {"IndexOfAbsent",
         {&a, &b},
         [](QBaseList& l) { return std::to_string(l.IndexOf(&x)); },
         "-1",
         "ab"},
        {"RemoveTakesTheLaterNode",
         {&a, &b, &a, &c},
         [](QBaseList& l) { return std::to_string(l.Remove(&a)); },
         "1",
         "abc"},
        {"RemoveAbsent",
         {&a, &b},
         [](QBaseList& l) { return std::to_string(l.Remove(&x)); },
         "0",
         "ab"},
        {"AddUniquePresent",
         {&a, &b},
         [](QBaseList& l) { return std::to_string(l.AddUnique(&a)); },
         "0",
         "ab"},
        {"AddUniqueAbsent",
         {&a, &b},
         [](QBaseList& l) { return std::to_string(l.AddUnique(&x)); },
         "1",
         "abx"},
        {"RemoveRangeStopsAtTheEnd",
         {&a, &b, &c},
         [](QBaseList& l) { return Letter(l.RemoveRange(1, 10)); },
         "b",
         "a"},
        {"RemoveRangeAtCountRemovesNothing",
         {&a, &b, &c},
         [](QBaseList& l) { return Letter(l.RemoveRange(3, 1)); },
         "null",
         "abc"},
        {"RemoveRangeNegativeRemovesNothing",
         {&a, &b, &c},
         [](QBaseList& l) { return Letter(l.RemoveRange(-1, 2)); },
         "null",
         "abc"},
        {"RemoveRangeMiddle",
         {&a, &b, &c, &d},
         [](QBaseList& l) { return Letter(l.RemoveRange(1, 2)); },
         "b",
         "ad"},
        {"RemoveAll",
         {&a, &b, &c},
         [](QBaseList& l) { return l.RemoveAll(), std::string(); },
         "",
         ""},
    };
    for (const BaseListCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        QBaseList list;
        Fill(list, test.start);
        EXPECT_EQ(test.op(list), test.answer);
        EXPECT_EQ(Letters(list), test.after);
    }
}

/// An item that takes itself out of its list when it is deleted, as controls do.
struct SelfRemoving
{
    SelfRemoving(QList& l, char n) : list(l), name(n) { list.InsertAt(2147483647, this); }
    ~SelfRemoving() { list.Remove(this); }
    // Must outlive the item, because the destructor calls Remove on it.
    QList& list;
    char name;
};

TEST(QList, LoopDeletingEveryItemVisitsEachOnceAndEmptiesTheList)
{
    QList list;
    for (char n : std::string("abcde"))
        new SelfRemoving(list, n);

    std::string visited;
    QListIterator it;
    it.Attach(&list, 0);
    void* item;
    while (it.Get(item))
    {
        auto* control = static_cast<SelfRemoving*>(item);
        // Read before the delete, since control is gone afterwards.
        visited += control->name;
        delete control;
        // The delete has already removed the node the iterator stood on. Next must still lead to
        // the item after it: if the iterator had moved on at the removal and Next moved again,
        // every second letter would be missing.
        it.Next();
    }
    EXPECT_EQ(visited, "abcde");
    EXPECT_EQ(list.GetCount(), 0);
}

struct WalkCase
{
    const char* name;
    char when;                 // on visiting this item ...
    // Removed in the order given, all during one visit, before Next is called.
    std::vector<char*> remove; // ... these are removed from the list
    std::string visited;
    std::string after;
};

TEST(QList, WalkGoesOnWithTheRightNodeWhenItemsLeave)
{
    // Two cases remove the same pair in opposite order: at b, taking out b then c or c then b must
    // both lead on to d, giving the walk "abde" and the list "ade". With everything removed at a,
    // the walk ends after "a".
    const std::vector<WalkCase> cases = {
        {"Current", 'b', {&b}, "abcde", "acde"},
        {"Following", 'b', {&c}, "abde", "abde"},
        {"Earlier", 'c', {&a}, "abcde", "bcde"},
        {"CurrentAndFollowing", 'b', {&b, &c}, "abde", "ade"},
        {"FollowingThenCurrent", 'b', {&c, &b}, "abde", "ade"},
        {"LastWhileOnIt", 'e', {&e}, "abcde", "abcd"},
        {"EverythingFromTheFirst", 'a', {&a, &b, &c, &d, &e}, "a", ""},
    };
    for (const WalkCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        QList list;
        Fill(list, {&a, &b, &c, &d, &e});
        std::string visited;
        QListIterator it;
        it.Attach(&list, 0);
        void* item;
        while (it.Get(item))
        {
            // Noted before the removals, so the visited string includes an item that is removed
            // during its own visit.
            visited += *static_cast<char*>(item);
            if (*static_cast<char*>(item) == test.when)
                for (char* gone : test.remove)
                    list.Remove(gone);
            it.Next();
        }
        EXPECT_EQ(visited, test.visited);
        EXPECT_EQ(Letters(list), test.after);
    }
}

TEST(QList, RemovingTheLastNodeUnderTheIteratorEndsTheWalk)
{
    QList list;
    Fill(list, {&a, &b});
    QListIterator it;
    // Position 1 is b, the last node, so its removal leaves the iterator nothing to move on to.
    it.Attach(&list, 1);
    list.Remove(&b);
    // Starts as a non-null pointer, so the null check below proves that a failing Get writes null
    // to its argument.
    void* item = &x;
    EXPECT_FALSE(it.Get(item));
    EXPECT_EQ(item, nullptr);
    EXPECT_FALSE(it.Next());
    EXPECT_FALSE(it.Get(item));
}

TEST(QList, TwoIteratorsOnOneListBothSurviveARemoval)
{
    QList list;
    Fill(list, {&a, &b, &c});
    QListIterator outer;
    QListIterator inner;
    outer.Attach(&list, 1);
    inner.Attach(&list, 1);
    // Both iterators stand on b, so the list has to adjust every iterator attached to the node and
    // not just the first it finds.
    list.Remove(&b);
    ASSERT_TRUE(outer.Next());
    ASSERT_TRUE(inner.Next());
    void* item;
    ASSERT_TRUE(outer.Get(item));
    EXPECT_EQ(item, &c);
    ASSERT_TRUE(inner.Get(item));
    EXPECT_EQ(item, &c);
}

TEST(QList, InsertedAfterTheCurrentNodeIsReachedBeforeItIsNot)
{
    QList list;
    Fill(list, {&a, &b, &c});
    std::string visited;
    QListIterator it;
    it.Attach(&list, 0);
    void* item;
    while (it.Get(item))
    {
        visited += *static_cast<char*>(item);
        if (item == &b)
        {
            list.InsertAt(0, &x); // before: not reached
            // The insertion of x has moved b from index 1 to 2, so index 3 is the place right
            // after it: "xabc" becomes "xabdc".
            list.InsertAt(3, &d); // between b and c: reached
        }
        it.Next();
    }
    EXPECT_EQ(visited, "abdc");
}

TEST(QList, DestroyedListDetachesItsIterators)
{
    // Declared outside the block so that it outlives the list it is attached to.
    QListIterator it;
    {
        QList list;
        Fill(list, {&a, &b});
        it.Attach(&list, 0);
    }
    void* item;
    // With its list gone, the iterator must behave like one at the end of a walk instead of
    // following its old node.
    EXPECT_FALSE(it.Get(item));
    EXPECT_FALSE(it.Next());
    // it's destructor must not touch the list; re-attaching to a new list must work.
    QList other;
    Fill(other, {&c});
    it.Attach(&other, 0);
    ASSERT_TRUE(it.Get(item));
    EXPECT_EQ(item, &c);
}

TEST(QList, DestroyedIteratorLeavesTheList)
{
    QList list;
    Fill(list, {&a, &b});
    {
        // The reverse of the test above: here the iterator goes first, and the list must forget
        // it.
        QListIterator it;
        it.Attach(&list, 0);
    }
    // A removal must not reach the gone iterator.
    EXPECT_TRUE(list.Remove(&a));
    EXPECT_EQ(Letters(list), "b");
}
} // namespace

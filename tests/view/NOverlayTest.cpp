/*
 * Checks the order in which overlays stand in a child list, and how display layers keep track of
 * the items reported to them. Holder is a parent that sorts its own list through
 * SortByVisibilityOrder, which reorders the list in place and returns how many items are shown.
 * Layers chains a plain layer to a display layer: a test changes an item's state, then reports the
 * old and the new state to the plain layer, and the display list follows. Newly shown items are
 * appended in the order reported; PrepareDraw then sorts the list and cuts off the hidden ones.
 */
#include "view/NOverlay.h"
#include "base/ReportAssertion.h"
#include "view/DisplayLayer.h"
#include "view/NLayerManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
/// An overlay with a name and a fixed order key (selected ones key 0 unless fixed).
class Item : public NOverlay
{
public:
    Item(NVisualObject* parent, std::string name, int key = -1)
        : NOverlay(parent), name(std::move(name)), key(key)
    {
    }
    [[nodiscard]] int GetOrderKey() const override
    {
        // Zero counts as fixed; only a negative key falls back to the base's key, which depends on
        // the selection.
        return key >= 0 ? key : NOverlay::GetOrderKey();
    }
    std::string name;
    int key;
};

/// An overlay that orders its own child list (or refuses to, when ordered is false).
class Holder : public NOverlay
{
public:
    explicit Holder(bool ordered = true) : NOverlay(nullptr), m_ordered(ordered) {}
    [[nodiscard]] bool CanOrderChildren() const override { return m_ordered; }
    void GetDrawChildren(RBaseArray& children) const override
    {
        children.Init(list.GetItems(), list.GetCount());
    }
    void SortChildren() override
    {
        // Only list is reordered. The vector items keeps the order of adding, which the tests use
        // to find an item again after a sort.
        shown = SortByVisibilityOrder(list.GetItems(), list.GetCount());
    }
    Item& Add(const std::string& name, int key = -1)
    {
        // The vector owns the items and list holds bare pointers to them. An item does not move
        // when the vector grows, so the returned reference stays good.
        items.push_back(std::make_unique<Item>(this, name, key));
        (void)list.Add(items.back().get());
        return *items.back();
    }
    [[nodiscard]] std::string Order() const
    {
        std::string out;
        // The cast holds because list is filled by Add alone, and only with Item objects.
        for (NVisualObject* item : list)
            out += static_cast<Item*>(item)->name;
        return out;
    }

    std::vector<std::unique_ptr<Item>> items;
    NDynamicArray<NVisualObject*> list;
    // Result of the last sort, or -1 if there was none.
    int shown = -1;

private:
    bool m_ordered;
};

// A new item is hidden, with state 0, and sorts behind the shown ones until this is called.
void Show(Item& item)
{
    item.ChangeState(NVisualObject::kVisibleNotSelected);
}

TEST(NOverlaySort, EmptyListSortsToNothing)
{
    // A null list is allowed when the count is 0.
    EXPECT_EQ(NOverlay::SortByVisibilityOrder(nullptr, 0), 0);
}

TEST(NOverlaySort, EqualKeysReverseAndSelectedComeFirst)
{
    Holder holder;
    for (const char* name : {"A", "B", "C"})
        Show(holder.Add(name));
    // The sort takes the shown items from the end of the list and keeps equal keys in that order.
    // Each sort therefore turns equal items round, and sorting twice is not the same as sorting
    // once.
    holder.SortChildren();
    EXPECT_EQ(holder.Order(), "CBA");
    EXPECT_EQ(holder.shown, 3);
    // This is still B, although the list now reads CBA.
    holder.items[1]->ChangeState(NVisualObject::kSetSelected);
    holder.SortChildren();
    // B first; A and C in the reverse of their order before this sort.
    EXPECT_EQ(holder.Order(), "BAC");
}

TEST(NOverlaySort, HiddenChildrenGoBehindInTheirOrderAndLargeKeysCountAsTheLargest)
{
    Holder holder;
    holder.Add("h");
    Show(holder.Add("x", 250));
    Show(holder.Add("y", 100));
    holder.Add("i");
    Show(holder.Add("z", 50));
    // Taken from the end, the shown ones are z, y and x with keys 50, 100 and 250, which is
    // already their order by key.
    holder.SortChildren();
    EXPECT_EQ(holder.shown, 3);
    // 250 sorts with 100 (reversed among themselves); the hidden keep "h" before "i".
    EXPECT_EQ(holder.Order(), "zyxhi");
}

TEST(NOverlaySort, ShortAndLongListsSortAsAStableSortOfTheReversedShownItems)
{
    // The fixed seed gives the same sequence of random numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(11);
    // Reaches beyond the largest order key, so that different keys can be cut down to the same
    // value.
    std::uniform_int_distribution<int> keyOf(0, 130);
    for (int count : {1, 2, 3, 15, 16, 17, 40})
    {
        Holder holder;
        for (int i = 0; i < count; ++i)
        {
            // Up to 40 names run on from A through the character codes without repeating, so the
            // joined names tell each position apart.
            Item& item = holder.Add(std::string(1, char('A' + i)), keyOf(random));
            // Leaves about a quarter of the items hidden.
            if (random() % 4 != 0)
                Show(item);
        }
        // Shown items from the last, stable by key (clamped to the largest); then the hidden
        // ones in their order.
        std::vector<Item*> shown;
        std::string hidden;
        for (auto it = holder.items.rbegin(); it != holder.items.rend(); ++it)
            if ((*it)->GetState() != 0)
                shown.push_back(it->get());
        for (const auto& item : holder.items)
            if (item->GetState() == 0)
                hidden += item->name;
        // Reversing first and sorting stably after gives the expected order. Shown items A 5, B
        // 120 and C 110 reverse to C B A and end as ACB, because 110 and 120 are cut down to the
        // same key.
        std::stable_sort(shown.begin(), shown.end(),
                         [](const Item* a, const Item* b) {
                             return std::min(a->key, NOverlay::kMaxOrderKey) <
                                    std::min(b->key, NOverlay::kMaxOrderKey);
                         });
        std::string expected;
        for (const Item* item : shown)
            expected += item->name;
        holder.SortChildren();
        EXPECT_EQ(holder.Order(), expected + hidden) << count;
        EXPECT_EQ(holder.shown, int(shown.size())) << count;
    }
}

TEST(NOverlayOrder, StaleOrderSortsOnceBeforeDrawingAndAnUnorderedOverlayIsReported)
{
    Holder holder;
    for (const char* name : {"A", "B"})
        Show(holder.Add(name));
    holder.SetChildOrderPending(true);
    // Finds the flag set, sorts and clears the flag.
    holder.PrepareDraw();
    EXPECT_EQ(holder.Order(), "BA");
    EXPECT_FALSE(holder.IsChildOrderPending());
    // Another sort would turn the equal keys back to AB, so an unchanged BA shows that none took
    // place.
    holder.PrepareDraw();
    EXPECT_EQ(holder.Order(), "BA");

    // Carries the report out of the reporter. The strings copy the text, so nothing depends on the
    // passed pointers afterwards.
    struct Raised
    {
        std::string text;
        std::string file;
        int line;
    };
    // Throwing leaves the call at the assertion, so the code behind it does not go on with an
    // overlay that cannot order its children. The installation would outlast this test, so the
    // former reporter is kept and put back at the end.
    const NAssertionReporter previous = InstallAssertionReporter(
        [](const char* expression, const char* file, const char*, int line) {
            throw Raised{expression, file, line};
        });
    Holder unordered(false);
    unordered.SetChildOrderPending(true);
    try
    {
        unordered.AdjustChildsVisibilityOrder();
        ADD_FAILURE() << "no assertion";
    }
    catch (const Raised& raised)
    {
        // Text, file and line are compared literally, so a change to what the assertion reports
        // has to be made here too.
        EXPECT_EQ(raised.text, "AdjustChildsVisibilityOrder");
        EXPECT_EQ(raised.file, ".\\Vexo\\Annotation\\NOverlay");
        EXPECT_EQ(raised.line, 46);
    }
    (void)InstallAssertionReporter(previous);
}

TEST(NLayerManager, StartsShownWithItsLayersAsChildrenSortedByKey)
{
    NLayerManager manager(nullptr);
    EXPECT_EQ(manager.GetState(), NVisualObject::kVisible);
    EXPECT_TRUE(manager.CanOrderChildren());
    // Both layers are declared after the manager, so they are destroyed before their parent.
    DisplayLayer first(&manager, nullptr);
    DisplayLayer second(&manager, nullptr);
    manager.AppendLayer(first);
    manager.AppendLayer(second);
    NVisualObject::ChildArray<NOverlayLayer> layers;
    manager.GetDrawChildren(layers);
    ASSERT_EQ(layers.GetCount(), 2);
    // Before any sort the layers stand in the order appended.
    EXPECT_EQ(layers[0], &first);
    EXPECT_EQ(first.GetState(), NVisualObject::kVisible);
    // The state says visible and yet the layer is hidden as a whole: the two are separate
    // conditions.
    EXPECT_TRUE(first.IsHiddenAsAWhole());
    manager.SetChildOrderPending(true);
    manager.PrepareDraw();
    manager.GetDrawChildren(layers);
    EXPECT_EQ(layers[0], &second); // layers share key 0: reversed
}

/// A display layer fed by a plain layer that owns the items, as the overlay layers are built.
struct Layers
{
    // group receives the address of display, so display has to be declared first: members are
    // built in the order of declaration and destroyed in reverse.
    Layers() : display(nullptr, nullptr), group(&display, &display) {}
    Layers(const Layers&) = delete;
    Layers& operator=(const Layers&) = delete;
    ~Layers()
    {
        // Removals are reported before the items go, as the overlay owners do.
        for (auto& item : items)
        {
            // A new state of -1 reports the item as removed.
            group.OnChildStateChanged(*item, item->GetState(), -1);
            item.reset();
        }
    }
    Item& Add(const std::string& name)
    {
        items.push_back(std::make_unique<Item>(&group, name));
        return *items.back();
    }
    // The item knows only its present state, so the caller passes the one before. Call this after
    // ChangeState.
    void Report(Item& item, int oldState)
    {
        group.OnChildStateChanged(item, oldState, item.GetState());
    }
    [[nodiscard]] std::string Displayed() const
    {
        std::string out;
        for (NVisualObject* item : display.GetDisplayList())
            out += static_cast<Item*>(item)->name;
        return out;
    }
    DisplayLayer display;
    NOverlayLayer group;
    std::vector<std::unique_ptr<Item>> items;
};

/// How often each item is on the display list, in item order.
std::vector<int> TimesListed(const Layers& layers)
{
    // A 1 is a correct entry, a 2 an item appended twice, a 0 one that is missing.
    std::vector<int> times(layers.items.size(), 0);
    for (NVisualObject* object : layers.display.GetDisplayList())
        for (std::size_t i = 0; i < layers.items.size(); ++i)
            if (layers.items[i].get() == object)
                ++times[i];
    return times;
}

TEST(DisplayLayerReports, ManyItemsAreListedOnceThroughHidingReshowingAndRemoval)
{
    // Enough items that the members' table grows several times and removals shift members that
    // share probe runs.
    constexpr int kItems = 300;
    Layers layers;
    for (int i = 0; i < kItems; ++i)
        Show(layers.Add(std::to_string(i)));
    // Passes over hidden items. With an old state of 0, an item is reported as newly shown even if
    // it is listed already.
    const auto reportAll = [&layers](int oldState)
    {
        for (auto& item : layers.items)
            if (item->GetState() != 0)
                layers.Report(*item, oldState);
    };
    reportAll(0);
    reportAll(0); // told twice: appended once
    EXPECT_EQ(TimesListed(layers), std::vector<int>(kItems, 1));

    // Every third item hidden and cut off the list, then shown again.
    std::vector<int> expected(kItems, 1);
    for (int i = 0; i < kItems; i += 3)
    {
        layers.items[std::size_t(i)]->ChangeState(NVisualObject::kClearVisible);
        layers.Report(*layers.items[std::size_t(i)], NVisualObject::kVisible);
        expected[std::size_t(i)] = 0;
    }
    layers.display.PrepareDraw();
    EXPECT_EQ(TimesListed(layers), expected);
    for (int i = 0; i < kItems; i += 3)
    {
        Show(*layers.items[std::size_t(i)]);
        // The item has left the list, so this report has to append it again, and only once.
        layers.Report(*layers.items[std::size_t(i)], 0);
    }
    reportAll(0); // the members that stayed are still found
    EXPECT_EQ(TimesListed(layers), std::vector<int>(kItems, 1));

    // Every fifth removed; the others told again stay listed once.
    for (int i = 0; i < kItems; i += 5)
    {
        Item& item = *layers.items[std::size_t(i)];
        // The check below comes without a PrepareDraw, so a removal has to take the item off the
        // list at once.
        layers.group.OnChildStateChanged(item, item.GetState(), -1);
        // Keeps the removed item out of the next reportAll, which would report it as shown again.
        item.ChangeState(NVisualObject::kClearVisible);
        expected[std::size_t(i)] = 0;
    }
    // The items hidden earlier were shown again, so their 0 goes back to 1 unless they were also
    // removed: item 3 becomes 1, item 15 stays 0.
    for (int i = 0; i < kItems; i += 3)
        if (i % 5 != 0)
            expected[std::size_t(i)] = 1;
    reportAll(0);
    EXPECT_EQ(TimesListed(layers), expected);
}

TEST(DisplayLayerReports, CountsAndDisplayListFollowSelectionHidingAndRemoval)
{
    Layers layers;
    Item& a = layers.Add("a");
    Item& b = layers.Add("b");
    Show(a);
    layers.Report(a, 0);
    layers.Report(a, 0); // told twice: appended once
    Show(b);
    layers.Report(b, 0);
    // Still in the order reported; a sort would have turned the equal keys round.
    EXPECT_EQ(layers.Displayed(), "ab");

    // A second set of layers, so that the counts below start from nothing.
    Layers fresh;
    Item& x = fresh.Add("x");
    Item& y = fresh.Add("y");
    Item& z = fresh.Add("z");
    for (Item* item : {&x, &y, &z})
    {
        Show(*item);
        fresh.Report(*item, 0);
    }
    y.ChangeState(NVisualObject::kSetSelected);
    // An old state of 1 is visible, 3 is visible and selected; y goes from 1 to 3 here.
    fresh.Report(y, 1);
    EXPECT_EQ(fresh.group.GetSelectedCount(), 1);
    EXPECT_EQ(fresh.display.GetSelectedCount(), 1);
    z.ChangeState(NVisualObject::kClearVisible);
    fresh.Report(z, 1);
    fresh.display.PrepareDraw();
    EXPECT_EQ(fresh.Displayed(), "yx"); // selected first; the hidden one cut off
    EXPECT_EQ(fresh.group.GetShownCount(), 2);
    y.ChangeState(NVisualObject::kClearSelected);
    fresh.Report(y, 3);
    EXPECT_EQ(fresh.group.GetSelectedCount(), 0);
    y.ChangeState(NVisualObject::kSetSelected);
    fresh.Report(y, 1);
    // No deselection is reported first, so the removal alone has to lower both the selected and
    // the shown count.
    fresh.group.OnChildStateChanged(y, y.GetState(), -1); // removed while selected
    EXPECT_EQ(fresh.group.GetSelectedCount(), 0);
    EXPECT_EQ(fresh.group.GetShownCount(), 1);
    EXPECT_EQ(fresh.Displayed(), "x");
}
} // namespace

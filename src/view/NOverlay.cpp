/*
 * Keeps the children of an overlay in visibility order. Drawing begins with PrepareDraw, which
 * re-sorts only while the order is marked stale; the base supplies the keys and the sort, and a
 * derived class that holds the children calls it from SortChildren. The sort has an insertion
 * version for up to 16 items and a counting version for more, and both must give the same order.
 */
#include "view/NOverlay.h"

#include "base/ReportAssertion.h"

#include <algorithm>
#include <array>
#include <vector>

const NRuntimeInfo NOverlay::s_runtimeInfo("NOverlay");

namespace
{
// Where the library's reports have always placed this check.
constexpr const char* kAssertionSource = ".\\Vexo\\Annotation\\NOverlay";
constexpr int kAssertionLine = 46;
} // namespace

int NOverlay::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NOverlay::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NOverlay::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NOverlay::NOverlay(NVisualObject* parent) : NDrawable(parent) {}

void NOverlay::PrepareDraw()
{
    AdjustChildsVisibilityOrder();
}

void NOverlay::OnChildStateChanged(NOverlay& /*child*/, int /*oldState*/, int /*newState*/) {}

void NOverlay::SortChildren() {}

int NOverlay::GetOrderKey() const
{
    return IsSelected() ? 0 : 10;
}

void NOverlay::AdjustChildsVisibilityOrder()
{
    if (!IsChildOrderPending())
        return;
    // The stale mark is cleared below in both cases, so an overlay that cannot order its children
    // reports once per change and not at every draw.
    if (CanOrderChildren())
        SortChildren();
    else
        ReportAssertion("AdjustChildsVisibilityOrder", kAssertionSource, __DATE__,
                        kAssertionLine);
    SetChildOrderPending(false);
}

namespace
{
constexpr int kFew = 16;

int OrderKeyOf(NVisualObject& item)
{
    const auto* overlay = static_cast<const NOverlay*>(item.RuntimeCast(NOverlay::s_runtimeInfo));
    // An item that is not an overlay gets key 0 and so sorts with the selected ones. The key is
    // held to 0..100 because the counting sort uses it as an array index.
    const int key = overlay != nullptr ? std::min(overlay->GetOrderKey(), NOverlay::kMaxOrderKey) : 0;
    return std::max(key, 0);
}

/// The sort of a few items (an annotation's labels): the shown ones, met from the last,
/// inserted after those of smaller or equal keys.
int SortFewByVisibilityOrder(NVisualObject** items, int count)
{
    std::array<NVisualObject*, kFew> shownItems{};
    std::array<int, kFew> keys{};
    std::array<NVisualObject*, kFew> hidden{};
    int shown = 0;
    int hiddenCount = 0;
    for (int i = count - 1; i >= 0; --i)
    {
        NVisualObject* item = items[i];
        if (item->GetState() == 0)
        {
            hidden[std::size_t(hiddenCount++)] = item;
            continue;
        }
        const int key = OrderKeyOf(*item);
        int j = shown++;
        // Only greater keys move up, so an equal key met later lands behind. Keys 10, 0, 10 of
        // items A, B, C are read from C and give B, C, A.
        for (; j > 0 && keys[std::size_t(j - 1)] > key; --j)
        {
            keys[std::size_t(j)] = keys[std::size_t(j - 1)];
            shownItems[std::size_t(j)] = shownItems[std::size_t(j - 1)];
        }
        keys[std::size_t(j)] = key;
        shownItems[std::size_t(j)] = item;
    }
    for (int j = 0; j < shown; ++j)
        items[j] = shownItems[std::size_t(j)];
    // The hidden items were collected from the last, so filling from the end of the array restores
    // their previous order.
    for (int k = 0; k < hiddenCount; ++k)
        items[count - 1 - k] = hidden[std::size_t(k)];
    return shown;
}
} // namespace

int NOverlay::SortByVisibilityOrder(NVisualObject** items, int count)
{
    if (count <= kFew)
        return SortFewByVisibilityOrder(items, count);
    // Shared by every sort; sorts do not nest.
    static std::vector<NVisualObject*> scratch(1000);
    // The buffer only grows, and entries past the shown count are left over from earlier sorts.
    if (int(scratch.size()) < count)
        scratch.resize(std::size_t(count));
    std::array<int, kMaxOrderKey + 2> buckets{};
    int shown = 0;
    int hiddenEnd = count; // hidden items fill the array from here on, in their previous order
    std::vector<NVisualObject*> hidden;
    for (int i = count - 1; i >= 0; --i)
    {
        NVisualObject* item = items[i];
        if (item->GetState() == 0)
        {
            hidden.push_back(item);
            continue;
        }
        scratch[std::size_t(shown++)] = item;
        // Counting one place up makes the sums below give, at k, the number of items with keys
        // under k, which is where bucket k starts.
        ++buckets[std::size_t(OrderKeyOf(*item)) + 1];
    }
    for (std::size_t k = 1; k < buckets.size(); ++k)
        buckets[k] += buckets[k - 1];
    // The free part of each bucket ends at the next bucket's start.
    std::array<int, kMaxOrderKey + 2> ends{};
    for (std::size_t k = 0; k + 1 < buckets.size(); ++k)
        ends[k] = buckets[k + 1];
    for (int j = shown - 1; j >= 0; --j)
    {
        NVisualObject* item = scratch[std::size_t(j)];
        // The key is asked for a second time here, so GetOrderKey must answer the same value
        // throughout a sort, or items would land in the wrong bucket.
        items[--ends[std::size_t(OrderKeyOf(*item))]] = item;
    }
    for (NVisualObject* item : hidden)
        items[--hiddenEnd] = item;
    return shown;
}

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
    if (CanOrderChildren())
        SortChildren();
    else
        ReportAssertion("AdjustChildsVisibilityOrder", kAssertionSource, __DATE__,
                        kAssertionLine);
    SetChildOrderPending(false);
}

int NOverlay::SortByVisibilityOrder(NVisualObject** items, int count)
{
    // Shared by every sort; sorts do not nest.
    static std::vector<NVisualObject*> scratch(1000);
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
        const auto* overlay = static_cast<const NOverlay*>(item->RuntimeCast(s_runtimeInfo));
        const int key = overlay != nullptr ? std::min(overlay->GetOrderKey(), kMaxOrderKey) : 0;
        ++buckets[std::size_t(std::max(key, 0)) + 1];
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
        const auto* overlay = static_cast<const NOverlay*>(item->RuntimeCast(s_runtimeInfo));
        const int key = overlay != nullptr ? std::min(overlay->GetOrderKey(), kMaxOrderKey) : 0;
        items[--ends[std::size_t(std::max(key, 0))]] = item;
    }
    for (NVisualObject* item : hidden)
        items[--hiddenEnd] = item;
    return shown;
}

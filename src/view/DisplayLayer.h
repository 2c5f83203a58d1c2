#pragma once

#include "base/NDynamicArray.h"
#include "view/NOverlayLayer.h"

#include <cstddef>
#include <vector>

/// A layer that keeps a flat display list of the overlays reported to it that are visible or
/// selected, in display order (selected in front after the next sort). The list is its child
/// and draw list; it does not own the overlays. User-interface thread only.
class DisplayLayer : public NOverlayLayer
{
public:
    using RuntimeClass = TRuntimeClass<DisplayLayer, NOverlayLayer>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    DisplayLayer(NVisualObject* parent, NOverlay* owner);

    /// True.
    [[nodiscard]] bool CanOrderChildren() const override;
    /// The display list.
    void GetChildren(RBaseArray& children) const override;
    void GetDrawChildren(RBaseArray& children) const override;
    /// Counts; the display list follows the child; the report goes on to the parent overlay.
    void OnChildStateChanged(NOverlay& child, int oldState, int newState) override;
    /// Sorts the display list and cuts the overlays in state 0 off it.
    void SortChildren() override;
    /// Takes the overlays in state 0 off the display list, keeping the order of the others.
    void DropHidden();

    [[nodiscard]] const NDynamicArray<NVisualObject*>& GetDisplayList() const
    {
        return m_displayList;
    }

private:
    /// A set of pointers in one open-addressed table (linear probing, at most half full): no
    /// memory per member.
    class PointerSet
    {
    public:
        /// False when object was a member already.
        bool Insert(const NVisualObject* object);
        /// False when object was no member.
        bool Erase(const NVisualObject* object);

    private:
        [[nodiscard]] std::size_t Home(const NVisualObject* object) const;
        /// The slot of object, or the empty slot where it would go.
        [[nodiscard]] std::size_t SlotOf(const NVisualObject* object) const;

        std::vector<const NVisualObject*> m_slots; // null: empty; a power of two long
        std::size_t m_count = 0;
    };

    NDynamicArray<NVisualObject*> m_displayList; // not owned
    // The members of the display list: appending once stays constant-time for long lists.
    PointerSet m_listed;
};

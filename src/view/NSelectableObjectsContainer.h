#pragma once

#include "base/NDynamicArray.h"
#include "ui/CommonObjectsList.h"
#include "view/DisplayLayer.h"
#include "view/SelectedObjectsOutliner.h"

#include <memory>

class NMouseEvent;
class NPlotterPane;
class NSelectableObject;

/// The layer that owns the selectable objects of one plot pane: it keeps a current object, runs
/// rubber-band selection and keyboard stepping, draws the outlines and the current frame, and
/// tells the plot 0.3 s after the last change. The plot calls it from its own mouse, drawing and
/// command operations. User-interface thread only.
class NSelectableObjectsContainer : public DisplayLayer
{
public:
    using RuntimeClass = TRuntimeClass<NSelectableObjectsContainer, DisplayLayer>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    using CurrentChanged = void (*)(NPlotterPane* pane, NSelectableObjectsContainer* container);
    using SelectionChanged = void (*)(NPlotterPane* pane);

    /// Shapes.
    static constexpr int kSquare = 1;
    static constexpr int kCircle = 2;
    /// Colour-table entry of selected objects.
    static constexpr int kSelectedColor = 4;
    /// Delay of the notifications, in seconds.
    static constexpr double kNotifyDelay = 0.3;
    /// Cursor-table entry shown over the pane.
    static constexpr int kPaneCursor = 1;

    /// The outliner of a container's objects.
    class Outliner : public SelectedObjectsOutliner
    {
    public:
        explicit Outliner(NSelectableObjectsContainer& container);
        QRect GetBounds(NVisualObject& object) override;
        int GetCount() override;
        NVisualObject* GetObject(int index) override;

    private:
        NSelectableObjectsContainer& m_container;
    };

    /// pane (not owned) draws the objects; either function may be null.
    NSelectableObjectsContainer(NPlotterPane* pane, int shape, int colour, int radius,
                                SelectionChanged selectionChanged, CurrentChanged currentChanged);
    /// Deletes the objects and cancels the notifications still scheduled.
    ~NSelectableObjectsContainer() override;

    /// Appends object (owned from now on), shown; the first object becomes current.
    void AddObject(NSelectableObject* object);
    [[nodiscard]] int GetObjectColour(bool selected) const;
    /// Applies event to every object that meets rect; see the current-object rule.
    void ApplyStateInRect(const QRect& rect, int event);
    /// The keys of the selected objects, the last object first; with allWhenNone and nothing
    /// selected, 0 .. count - 1.
    void GetSelectedKeys(NDynamicArray<int>& keys, bool allWhenNone) const;
    /// The current object's key when it is selected; else -1.
    [[nodiscard]] int GetCurrentKey() const;
    /// The rubber band from a press in pane; false for the right button.
    bool OnMouseDown(NPlotterPane& pane, const NMouseEvent& event);
    /// Shows the pane's cursor while the pointer is in the pane; true then.
    bool OnMouseMove(NPlotterPane& pane, const NMouseEvent& event);
    /// Through the selection when more than one object is selected, else moves a single
    /// selection through all objects; wraps around.
    void Step(bool forward);
    /// Selects the objects whose indices plotObjects (the plot's own list, tagged with the
    /// objects' indices) shares with selection; false when they share none.
    bool SelectObjectsOf(const CommonObjectsList& selection, const CommonObjectsList& plotObjects);
    /// The first of those objects becomes current; false when there is none.
    bool SetCurrentFrom(const CommonObjectsList& selection, const CommonObjectsList& plotObjects);
    /// The outlines, then the current object's frame.
    void DrawSelection(QDrawContext& context);
    void InvalidateOutlines();

    /// The objects.
    void GetChildren(RBaseArray& children) const override;
    void RemoveChild(NVisualObject* child) override;
    /// The drawable's bounds are invalidated in the pane.
    bool InvalidateObject(NDrawable& drawable) override;

    [[nodiscard]] int GetCount() const { return m_objects.GetCount(); }
    [[nodiscard]] NSelectableObject* GetObject(int index) const;
    [[nodiscard]] int GetCurrent() const { return m_current; }
    void SetCurrent(int index) { m_current = index; }
    [[nodiscard]] int GetShape() const { return m_shape; }
    [[nodiscard]] int GetRadius() const { return m_radius; }
    [[nodiscard]] NPlotterPane* GetPane() const { return m_pane; }
    [[nodiscard]] Outliner& GetOutliner() const { return *m_outliner; }

private:
    static void RunCurrentChanged(void* container);
    static void RunSelectionChanged(void* container);
    void NotifyCurrentChanged();
    void NotifySelectionChanged();
    /// The indices plotObjects shares with selection that are indices of objects.
    void CollectIndices(const CommonObjectsList& selection, const CommonObjectsList& plotObjects,
                        NDynamicArray<int>& indices) const;

    NDynamicArray<NVisualObject*> m_objects; // NSelectableObject, owned
    int m_current = -1;
    CurrentChanged m_currentChanged;
    SelectionChanged m_selectionChanged;
    NPlotterPane* m_pane; // not owned
    int m_shape;
    int m_colour;
    int m_radius;
    std::unique_ptr<Outliner> m_outliner;
};

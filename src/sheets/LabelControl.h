#pragma once

#include "base/NString.h"
#include "base/QRect.h"
#include "ui/DragAndDrop.h"

#include <memory>

class GelGridCell;
class GelPane;
class NMouseEvent;
class QDrawContext;
class QFont;

/// The label in the top-left corner of an MS-Run grid cell: the pane's name (cut at "*" on the
/// aligned panes of an aligned sheet), the reference mark, hover help, selection by click and
/// the drag of the pane or of the selected panes. User-interface thread only.
class LabelControl : public DragAndDrop::DragSource
{
public:
    /// The widest label in pixels.
    static constexpr int kMaxWidth = 100;

    /// cell holds the label and outlives it.
    explicit LabelControl(GelGridCell& cell);

    /// The label font: the default font description.
    [[nodiscard]] static const QFont& GetFont();

    /// Takes the cell's subtitle as text and the aligned flag, then lays out again.
    void SetText(bool isAligned);
    /// Moves the top-left corner to point; compact (showing "...") while not framed.
    void SetPosition(const QPoint& point, bool framed);
    /// "..." when compact, else the text.
    [[nodiscard]] NString GetShownText() const;
    [[nodiscard]] const NString& GetText() const { return m_text; }
    /// Inclusive, in the cell's coordinates.
    [[nodiscard]] const QRect& GetBounds() const { return m_bounds; }

    /// Only while the cell shows a pane; the context is set to the cell and back afterwards.
    void Draw(QDrawContext& context);
    /// Has the label drawn again, as when its pane's selection changed its colour.
    void Invalidate();
    /// Inside the bounds: the default cursor, handled, and the title tip of GetHoverText.
    void OnMouseMove(const NMouseEvent& event, bool& handled);
    /// Whether the press (inside the bounds) was taken: the right button opens the pool item
    /// menu in the current pool sheet; the left one selects, drags or toggles the pane.
    bool OnMouseDown(const NMouseEvent& event);
    /// Where the pane's MS-Run belongs, by the kind of its sheet; empty for raw-data sheets.
    [[nodiscard]] NString GetHoverText() const;

    /// The pane alone in a stack of fixed layout, else every selected pane of the sheet; null
    /// when there is nothing to drag.
    [[nodiscard]] std::unique_ptr<DragAndDrop::Objects> CreateDragObjects(const QPoint& point,
                                                                          void* context) override;

private:
    void Layout();
    /// The pool item menu at point, for pane's file, when the pool sheet is current.
    void OpenPoolMenu(GelPane& pane, const QPoint& point);

    GelGridCell& m_cell;
    QRect m_bounds = QRect(0, 0, -1, -1);
    NString m_text;      // shown; cut at "*" from the source on aligned panes
    NString m_source;    // the cell's subtitle at the last SetText
    NString m_drawnText; // the shown text of the last layout
    bool m_isAligned = false;
    bool m_compact = false;
};

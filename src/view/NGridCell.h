#pragma once

#include "base/NString.h"
#include "view/NView.h"

#include <cstdint>

class NGridPane;

/// Three extents of a cell along one direction (smallest, middle, largest); the grid uses the
/// first.
struct ExtentTriple
{
    int values[3] = {0, 0, 0};

    void SetAll(int value) { values[0] = values[1] = values[2] = value; }
};

/// One cell of a grid pane: it frames one content view (owned), draws a two-line frame whose
/// colours show selection and keyboard focus, copies itself to the clipboard from its context
/// menu, turns presses into selection, double-click and drag requests to its grid, and takes
/// cells of its grid dropped onto it. Its parent must be a grid pane when it receives presses
/// or drops. User-interface thread only.
class NGridCell : public NView
{
public:
    using RuntimeClass = TRuntimeClass<NGridCell, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The copy command of the cell's context menu.
    static constexpr int kCopyCommand = 39006;
    /// Width of the frame of a framed cell.
    static constexpr int kFrameWidth = 2;

    /// Without parent (NGridPane::AddCell attaches it), no content, highlight selection on.
    NGridCell(int key, bool framed);
    /// Deletes the content.
    ~NGridCell() override;

    /// The content becomes view (owned; null: none); a view is attached to this cell and placed.
    void SetContent(NView* view);
    [[nodiscard]] NView* GetContent() const { return m_content; }
    /// Stores the texts (the tooltip is the title when empty) and queues the cell for redraw.
    void SetTexts(const NBaseString& title, const NBaseString& subtitle,
                  const NBaseString& tooltip, int value);
    void SetColour(std::uint32_t colour) { m_colour = colour; }

    // Operations derived cells answer for themselves.
    /// All six values 10.
    virtual void GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights);
    /// Called after the grid gave the cell its rectangle; nothing in the base.
    virtual void OnPlaced();
    /// The cell's main object; the cell itself in the base.
    [[nodiscard]] virtual void* GetItem();
    /// False: a cell holds something.
    [[nodiscard]] virtual bool IsEmpty() const;
    /// True.
    [[nodiscard]] virtual bool CanDeleteWhenEmpty() const;
    /// Stores framed and moves the content (which must be set) to (2, 2) framed, else (0, 0).
    virtual void PlaceContent(bool framed);

    /// The content, or nothing.
    void GetChildren(RBaseArray& children) const override;
    /// Nothing when child is the content; child must be a view (else the conversion error);
    /// then as SetContent.
    void AddChild(NVisualObject* child) override;
    void RemoveChild(NVisualObject* child) override;
    /// Queues the cell for redraw, so that its frame follows selection and visibility.
    void OnStateChanged(int previousState) override;
    void SetBackgroundColor(const QColor& color) override;
    /// The frame, then the background around the content.
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// Only the frame, and only while the cell is on its grid's shown page.
    void Redraw(QDrawContext& context) override;
    void UpdateContextMenu(PopUpMenu& menu) override;
    /// The copy command puts the cell's inner area on the clipboard; others go to the parent.
    bool HandleCommand(QMessage& message) override;
    /// Context menu, double click, selection of the one candidate inside, or a drag of the
    /// frame; always true.
    bool OnMouseDown(const NMouseEvent& event) override;
    [[nodiscard]] NBaseView* GetDropTarget(const DragAndDrop::Objects& data,
                                           const QPoint& point) override;
    /// Moves the dragged cells of the same grid, the last first, to this cell's index.
    void Drop(const DragAndDrop::Objects& data, const QPoint& point) override;

    /// Draws the two-line frame; answers the rectangle inside it (own coordinates).
    QRect DrawFrame(QDrawContext& context);

    /// The grid the cell belongs to; null when its parent is none.
    [[nodiscard]] NGridPane* GetGrid() const;
    [[nodiscard]] int GetKey() const { return m_key; }
    [[nodiscard]] bool IsFramed() const { return m_framed; }
    [[nodiscard]] bool HasHighlightSelection() const { return m_highlightSelection; }
    void SetHighlightSelection(bool on) { m_highlightSelection = on; }
    [[nodiscard]] const NString& GetTitle() const { return m_title; }
    [[nodiscard]] const NString& GetSubtitle() const { return m_subtitle; }
    [[nodiscard]] const NString& GetTooltip() const { return m_tooltip; }
    [[nodiscard]] int GetValue() const { return m_value; }
    [[nodiscard]] std::uint32_t GetColour() const { return m_colour; }

    /// The drag kind of a cell in DragAndDrop::Objects.
    static constexpr int kDragKindCell = 0x4000;

private:
    /// The press on the frame: a drag of the cell over its root pane, and the move when it ends
    /// over another cell of the same grid.
    void DragCell(const NMouseEvent& event);
    /// The rectangle inside the frame (own coordinates).
    [[nodiscard]] QRect GetInnerRect() const;

    NString m_title;
    NString m_subtitle;
    NString m_tooltip;
    int m_value = 0;
    std::uint32_t m_colour = 0;
    NView* m_content = nullptr;             // owned
    NVisualObject* m_contentLink = nullptr; // m_content as a child
    int m_key;
    bool m_framed;
    bool m_highlightSelection = true;
};

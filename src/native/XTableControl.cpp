/*
 * Puts a QTableControl on the screen with a wxGrid. The rows, columns, selection, sorting and
 * grouping live in m_rows; m_table presents them to the grid, and the attribute provider and the
 * renderers work out the look of the cells from them. The grid's own selection is vetoed, so
 * clicks change m_rows, after which the grid is repainted and the owner told. After a change of
 * rows or columns m_table->Update() has to come before widths and heights are set, since those
 * steps go by the grid's current rows and columns. Dragged columns and rows are read from the
 * grid, put back there and then moved in m_rows.
 */
#include "native/XTableControl.h"

#include "native/ToggleWithDefaultPane.h"
#include "native/OffScreenContext.h"
#include "native/XNestedRuns.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "native/XTableGridTable.h"
#include "native/XText.h"
#include "native/XWindowPeer.h"
#include "native/XWxBitmap.h"
#include "ui/NTable.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/GlobalColorTable.h"
#include "view/NView.h"

#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <array>
#include <map>

namespace
{
wxColour TableColour(int number)
{
    const QColor color = GlobalColorTable::Get(number);
    return wxColour(color.red, color.green, color.blue);
}

wxColour ToWx(const QColor& color)
{
    return wxColour(color.red, color.green, color.blue);
}

// The frame of progress and colour cells: 3 pixels in at the sides, 2 at the top, 3 at the bottom.
wxRect FrameRect(const wxRect& cell)
{
    // A cell of 100 by 20 at the origin gives a frame of 94 by 15 at (3, 2). Cells too small for
    // the margins give an empty frame, not a negative size.
    return wxRect(cell.x + 3, cell.y + 2, std::max(cell.width - 6, 0), std::max(cell.height - 5, 0));
}

/// The view drawn into a buffer of its size; views of cells have no window, so no visibility.
wxBitmap RenderCellView(NView& view)
{
    const QPoint size = view.GetSize();
    XPixelBuffer buffer(size.x, size.y);
    {
        // The inner block ends both guards and the drawing context before the buffer is turned
        // into a bitmap. The rectangle's right and bottom are inclusive: a view of 16 by 16 is
        // drawn with 0, 0, 15, 15.
        OffScreenContext move(view, QPoint(0, 0), size);
        XOffscreenTarget::Scope scope(buffer);
        if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(view))
            view.DrawTreeInto(*context, QRect(0, 0, size.x - 1, size.y - 1), false);
    }
    return ToWxBitmap(buffer);
}

/// The toggle images as bitmaps, drawn once by their panes.
const wxBitmap& ToggleBitmap(int state)
{
    // The images stay for the life of the program, and a slot is filled the first time its state
    // is asked for. States outside the four slots take the nearest one, so 7 is drawn as 3.
    static std::array<wxBitmap, 4> bitmaps;
    wxBitmap& bitmap = bitmaps[std::size_t(std::clamp(state, 0, 3))];
    if (!bitmap.IsOk())
    {
        ToggleWithDefaultPane pane(std::clamp(state, 0, 3));
        bitmap = RenderCellView(pane);
    }
    return bitmap;
}

/// Draws every kind of cell, group rows and row numbers.
class XTableCellRenderer : public wxGridCellStringRenderer
{
public:
    explicit XTableCellRenderer(XTableControl& table) : m_owner(table) {}

    // Group rows leave early with a drawing of their own. Row-number columns and missing cells
    // have no cell object and fall into the Text branch, which prints what the grid table returns
    // for them. The base renderers are told that nothing is selected, because the attribute
    // already carries the selection's background colour.
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool /*isSelected*/) override
    {
        auto& table = *static_cast<XTableGridTable*>(grid.GetTable());
        const QTableRowModel& rows = table.GetRows();
        const QTableColumn* column = table.GetShownColumn(col);
        if (column == nullptr || row >= rows.GetRowCount())
            return;
        if (rows.IsGroupRow(row) && col >= table.GetFirstSpannedColumn())
        {
            DrawGroupRow(grid, attr, dc, rect, row, rows);
            return;
        }
        const int record = rows.GetRecordAt(row);
        const QTableRecord* owner = rows.GetRecord(record);
        const QTableCell* cell =
            owner != nullptr && col >= rows.GetRowNumberColumns() ? owner->GetCell(column->item) : nullptr;
        const QTableCell::Kind kind = cell != nullptr ? cell->GetKind() : QTableCell::Kind::Text;
        switch (kind)
        {
        case QTableCell::Kind::Text:
        case QTableCell::Kind::DateTime:
            // A text cell of a button column with an edit callback shows its edit button.
            if (column->comboButton && cell != nullptr && cell->editCallback != nullptr)
            {
                wxRect text = rect;
                text.width = std::max(rect.width - XTableControl::kComboButtonWidth, 0);
                // The background is filled over the whole cell first, then the text is drawn in
                // the narrowed rectangle, so a long text ends before the button instead of running
                // under it.
                wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, false);
                wxGridCellStringRenderer::Draw(grid, attr, dc, text, row, col, false);
                // GetRight() is the last pixel inside the cell, hence the + 1: in a cell that ends
                // at pixel 179, a button of width w starts at 180 - w and ends at 179.
                const wxRect button(rect.GetRight() - XTableControl::kComboButtonWidth + 1, rect.y,
                                    XTableControl::kComboButtonWidth, rect.height);
                wxRendererNative::Get().DrawPushButton(&grid, dc, button, 0);
                dc.SetTextForeground(grid.GetForegroundColour());
                dc.DrawLabel("...", button, wxALIGN_CENTRE);
            }
            else
                wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, false);
            break;
        case QTableCell::Kind::Combo:
        {
            wxRect text = rect;
            if (column->comboButton)
                text.width = std::max(rect.width - XTableControl::kComboButtonWidth, 0);
            wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, false);
            wxGridCellStringRenderer::Draw(grid, attr, dc, text, row, col, false);
            if (column->comboButton)
            {
                const wxRect button(rect.GetRight() - XTableControl::kComboButtonWidth + 1, rect.y,
                                    XTableControl::kComboButtonWidth, rect.height);
                wxRendererNative::Get().DrawComboBoxDropButton(&grid, dc, button, 0);
            }
            break;
        }
        case QTableCell::Kind::Check:
        {
            (void)grid.GetCellValue(row, col);
            wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, false);
            const wxSize box = wxRendererNative::Get().GetCheckBoxSize(&grid);
            // Half of the space left over goes on each side: a box of 16 by 16 in a cell of 100 by
            // 20 sits 42 pixels in and 2 down.
            const wxRect at(rect.x + (rect.width - box.x) / 2, rect.y + (rect.height - box.y) / 2,
                            box.x, box.y);
            wxRendererNative::Get().DrawCheckBox(&grid, dc, at,
                                                 cell->GetValue() != 0 ? int(wxCONTROL_CHECKED) : 0);
            break;
        }
        case QTableCell::Kind::CheckWithDefault:
        {
            (void)grid.GetCellValue(row, col);
            wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, false);
            const wxBitmap& bitmap = ToggleBitmap(cell->GetDisplayState());
            dc.DrawBitmap(bitmap, rect.x + (rect.width - bitmap.GetWidth()) / 2,
                          rect.y + (rect.height - bitmap.GetHeight()) / 2);
            break;
        }
        case QTableCell::Kind::Color:
        case QTableCell::Kind::Progress:
        {
            (void)grid.GetCellValue(row, col);
            wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, false);
            const wxRect frame = FrameRect(rect);
            dc.SetPen(wxPen(TableColour(17), 1));
            wxRect inner = frame;
            // One pixel less on each side keeps the fill from covering the frame's line.
            inner.Deflate(1);
            if (kind == QTableCell::Kind::Color)
            {
                const QColor color = cell->GetColor();
                // Non-zero flags mark a colour without a value of its own to show: the cell turns
                // white and carries the word Auto instead of a swatch.
                dc.SetBrush(color.flags != 0 ? *wxWHITE_BRUSH : wxBrush(ToWx(color)));
                dc.DrawRectangle(frame);
                if (color.flags != 0)
                    dc.DrawLabel("Auto", inner, wxALIGN_CENTRE);
                break;
            }
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(frame);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(TableColour(cell->backgroundColor)));
            dc.DrawRectangle(inner);
            // Values outside 0 to 100 are cut off, so the bar can't leave its frame. With an inner
            // width of 92, a value of 50 draws 46 pixels and a value of 130 draws all 92. The bar
            // comes after the background because it is painted over it.
            const int percentage = std::clamp(cell->GetValue(), 0, 100);
            dc.SetBrush(wxBrush(TableColour(cell->barColor)));
            dc.DrawRectangle(wxRect(inner.x, inner.y, inner.width * percentage / 100, inner.height));
            break;
        }
        case QTableCell::Kind::View:
        {
            (void)grid.GetCellValue(row, col);
            wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, false);
            DrawView(attr, dc, rect, record, *cell);
            break;
        }
        }
        // Drawn last so that the frame lies over the cell's content.
        DrawFocusFrame(grid, dc, rect, row, col);
    }

    wxGridCellRenderer* Clone() const override { return new XTableCellRenderer(m_owner); }

private:
    // Draws the cell's view through a bitmap. The view first takes the cell's background, so that
    // stripes and selection show behind it, and the cell's size, which RenderCellView uses for its
    // buffer. A bound cell then lets its table position the view for this record, which has to
    // happen before the view is rendered.
    void DrawView(wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int record,
                  const QTableCell& cell)
    {
        NView* view = cell.GetView();
        if (view == nullptr || rect.width <= 0 || rect.height <= 0)
            return;
        const wxColour background = attr.GetBackgroundColour();
        view->SetBackgroundColor(QColor(background.Red(), background.Green(), background.Blue()));
        view->SetSize(QPoint(rect.width, rect.height));
        if (cell.IsBound())
            cell.GetBoundTable()->PositionViewCell(
                record, cell.GetBoundColumn(), *view,
                QRect(rect.x, rect.y, rect.GetRight(), rect.GetBottom()));
        dc.DrawBitmap(RenderCellView(*view), rect.x, rect.y);
    }

    void DrawGroupRow(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                      const QTableRowModel& rows)
    {
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, 0, false);
        const wxString text = grid.GetCellValue(row, grid.GetGridCursorCol() >= 0 ? grid.GetGridCursorCol() : 0);
        (void)text;
        // Each level moves the button 16 pixels to the right: level 0 starts at 4, level 2 at 36.
        // ClickCell computes the same indent to find the button under the mouse, so the two must
        // change together.
        const int indent = 4 + 16 * rows.GetGroupRowLevel(row);
        const wxRect arrow(rect.x + indent, rect.y + (rect.height - 12) / 2, 12, 12);
        wxRendererNative::Get().DrawTreeItemButton(
            &grid, dc, arrow, rows.IsGroupRowCollapsed(row) ? 0 : int(wxCONTROL_EXPANDED));
        wxFont font = attr.GetFont();
        font.MakeBold();
        dc.SetFont(font);
        dc.SetTextForeground(attr.GetTextColour());
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // The caption's rectangle starts after the button but has the full width of the row, so it
        // reaches past the right edge; the clipping region stops a long caption there.
        dc.SetClippingRegion(rect);
        const wxString caption = ToWxString(rows.GetGroupRowText(row));
        dc.DrawLabel(caption, wxRect(arrow.GetRight() + 6, rect.y, rect.width, rect.height),
                     wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
        dc.SetPen(wxPen(TableColour(17), 1));
        dc.DrawLine(rect.x, rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
        dc.DestroyClippingRegion();
    }

    // Each cell of the focused row draws its own part of the frame: every column the top and
    // bottom lines, the first column the left side and the last one the right side. Together they
    // look like one rectangle around the row.
    void DrawFocusFrame(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col)
    {
        if (!m_owner.ShowsFocusFrame() || m_owner.GetRows().GetFocusedPosition() != row)
            return;
        // A solid line of two pixels shows that the keyboard acts on this table, a dotted line of
        // one pixel that the focus is elsewhere.
        const bool focused = m_owner.HasFocusWithin();
        const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
        dc.SetPen(wxPen(text, focused ? 2 : 1, focused ? wxPENSTYLE_SOLID : wxPENSTYLE_DOT));
        // DrawLine leaves out its end point, so the line runs to one past the last pixel to join
        // the next cell's without a gap.
        dc.DrawLine(rect.x, rect.y + 1, rect.GetRight() + 1, rect.y + 1);
        dc.DrawLine(rect.x, rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
        if (col == 0)
            dc.DrawLine(rect.x + 1, rect.y, rect.x + 1, rect.GetBottom());
        if (col == grid.GetNumberCols() - 1)
            dc.DrawLine(rect.GetRight(), rect.y, rect.GetRight(), rect.GetBottom());
    }

    XTableControl& m_owner;
};

/// Colours the column headers: a report column's own colour, else the button text; black
/// turns grey while the table lacks the focus.
class XTableHeaderRenderer : public wxGridColumnHeaderRendererDefault
{
public:
    explicit XTableHeaderRenderer(XTableControl& table) : m_owner(table) {}

    void DrawLabel(const wxGrid& grid, wxDC& dc, const wxString& value, const wxRect& rect,
                   int horizAlign, int vertAlign, int textOrientation) const override
    {
        const auto& table = *static_cast<const XTableGridTable*>(grid.GetTable());
        // The grid passes no column to this method; m_col holds the one named in the latest call
        // of GetColumnHeaderRenderer.
        const QTableColumn* column = table.GetShownColumn(m_col);
        wxColour colour = column != nullptr && column->hasHeaderColor
                              ? ToWx(column->headerColor)
                              : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
        // The test takes in a column's own black as well as a black system colour. A title in any
        // other colour keeps it when the focus goes.
        if (colour.Red() == 0 && colour.Green() == 0 && colour.Blue() == 0 && !m_owner.HasFocusWithin())
            colour = wxColour(115, 115, 115);
        dc.SetTextForeground(colour);
        wxGridColumnHeaderRendererDefault::DrawLabel(grid, dc, value, rect, horizAlign, vertAlign,
                                                     textOrientation);
    }

    mutable int m_col = 0; // the column being drawn; set by the provider before each use

private:
    XTableControl& m_owner;
};

/// The cells' attributes: renderer, editor, colours, group-row spans.
class XTableAttrProvider : public wxGridCellAttrProvider
{
public:
    explicit XTableAttrProvider(XTableControl& table)
        : m_owner(table), m_renderer(new XTableCellRenderer(table)), m_header(table)
    {
    }
    // Gives up only the provider's reference. An attribute still in use holds its own, and the
    // renderer goes with the last of them.
    ~XTableAttrProvider() override { m_renderer->DecRef(); }

    // Builds a new attribute on each call from the state of m_rows and the focus, so a change of
    // either shows after a repaint. The caller gets the reference to the attribute. Null, for a
    // column or row that isn't there, leaves the grid with its defaults.
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind /*kind*/) const override
    {
        const XTableGridTable& table = m_owner.GetGridTable();
        const QTableRowModel& rows = table.GetRows();
        const QTableColumn* column = table.GetShownColumn(col);
        if (column == nullptr || row < 0 || row >= rows.GetRowCount())
            return nullptr;
        auto* attr = new wxGridCellAttr;
        // SetRenderer takes over a reference, so one is added for each attribute. Without it the
        // first attribute to go would delete the renderer that all the cells share.
        m_renderer->IncRef();
        attr->SetRenderer(m_renderer);
        // Cells are read-only unless one of the two branches at the end lifts it.
        attr->SetReadOnly(true);
        attr->SetOverflow(false);
        const QTableControl* owner = m_owner.GetOwner();
        const QTableControl::Options options =
            owner != nullptr ? owner->GetOptions() : QTableControl::Options();
        const bool selected = rows.IsRowSelected(row);
        const bool showSelection = selected && (!options.hideUnfocusedSelection || m_owner.HasFocusWithin());
        attr->SetTextColour(TableColour(1));
        // Row numbers return before selection and stripes are looked at, so they keep the button
        // colour even in a selected row.
        if (col < rows.GetRowNumberColumns())
        {
            attr->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
            attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
            return attr;
        }
        // The selection's colour takes the place of the stripe and of the sorted column's colour,
        // and it differs with and without the focus. An option can hide it altogether while the
        // focus is elsewhere.
        if (showSelection)
            attr->SetBackgroundColour(TableColour(m_owner.HasFocusWithin() ? 49 : 50));
        else
            attr->SetBackgroundColour(TableColour(QTableRowModel::GetCellColorNumber(
                row, rows.IsSortItem(column->item), options.stripedRows)));
        if (rows.IsGroupRow(row))
        {
            // The grid's way to merge cells: the first cell states the size of the span, and each
            // covered one states its offset back to the first. With five columns and first = 1,
            // column 1 gets a span of 4 and column 3 gets 1 - 3 = -2, which points two columns to
            // the left.
            const int first = table.GetFirstSpannedColumn();
            const int span = int(const_cast<XTableGridTable&>(table).GetNumberCols()) - first;
            if (col == first)
                attr->SetSize(1, span);
            else if (col > first)
                attr->SetSize(0, first - col);
            return attr;
        }
        attr->SetAlignment(column->alignment == 0   ? wxALIGN_LEFT
                           : column->alignment == 2 ? wxALIGN_RIGHT
                                                    : wxALIGN_LEFT,
                           wxALIGN_CENTRE);
        const int record = rows.GetRecordAt(row);
        const QTableCell* cell = rows.GetRecord(record)->GetCell(column->item);
        if (cell == nullptr)
            return attr;
        // The bound table receives the colours chosen so far and may replace them, so its answer
        // wins over selection and stripes. For that reason this step has to follow the
        // background's choice.
        if (cell->IsBound() && cell->GetKind() == QTableCell::Kind::Text)
        {
            NTable::ItemDrawArgs args;
            const wxColour text = attr->GetTextColour();
            const wxColour back = attr->GetBackgroundColour();
            args.textColor = QColor(text.Red(), text.Green(), text.Blue());
            args.backgroundColor = QColor(back.Red(), back.Green(), back.Blue());
            cell->GetBoundTable()->GetItemDrawArgs(record, cell->GetBoundColumn(), args);
            attr->SetTextColour(ToWx(args.textColor));
            attr->SetBackgroundColour(ToWx(args.backgroundColor));
            if (args.bold)
                attr->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
        }
        if (cell->GetKind() == QTableCell::Kind::Combo && cell->editable)
        {
            // The list offers exactly the captions of the column's constraints, in their order;
            // the false argument refuses any other text. The attribute takes over the new editor's
            // reference.
            wxArrayString captions;
            for (const QTableConstraint& constraint : column->constraints)
                captions.Add(ToWxString(constraint.caption));
            attr->SetEditor(new wxGridCellChoiceEditor(captions, false));
            attr->SetReadOnly(false);
        }
        else if (cell->GetKind() == QTableCell::Kind::Text && options.editCells &&
                 column->editable && cell->AcceptsInPlaceEdit())
            attr->SetReadOnly(false);
        return attr;
    }

    const wxGridColumnHeaderRenderer& GetColumnHeaderRenderer(int col) override
    {
        // One renderer serves all the columns, so the returned reference is right only until the
        // next call for another column.
        m_header.m_col = col;
        return m_header;
    }

private:
    XTableControl& m_owner;
    XTableCellRenderer* m_renderer; // one reference held
    XTableHeaderRenderer m_header;
};

/// The panel over the rows area that shows a message in place of the rows.
class XMessagePanel : public wxPanel
{
public:
    explicit XMessagePanel(wxWindow* parent) : wxPanel(parent)
    {
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        Bind(wxEVT_PAINT, &XMessagePanel::OnPaint, this);
    }

    wxString text;

private:
    void OnPaint(wxPaintEvent& /*event*/)
    {
        wxPaintDC dc(this);
        dc.SetFont(GetParent()->GetFont());
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        // Leaves a margin of 4 pixels on each side.
        const int width = GetClientSize().x - 8;
        // Lines broken at words; a word too long for a line ends in an ellipsis.
        wxString line;
        int y = 4;
        const auto flush = [&]
        {
            dc.DrawText(wxControl::Ellipsize(line, dc, wxELLIPSIZE_END, width), 4, y);
            y += dc.GetCharHeight();
            line.clear();
        };
        // Words are gathered until the next one would make the line too wide. At a width of 100, a
        // word of 60 followed by one of 50 puts the first on its own line and starts the next with
        // the second. The check for an empty line lets an overlong word through, for the ellipsis
        // in flush to shorten.
        for (const wxString& word : wxSplit(text, ' '))
        {
            const wxString next = line.empty() ? word : line + " " + word;
            if (!line.empty() && dc.GetTextExtent(next).x > width)
            {
                flush();
                line = word;
            }
            else
                line = next;
        }
        if (!line.empty())
            flush();
    }
};
} // namespace

QTableControlPeer* XTableControl::Factory::Create(QBaseWindow* window, const QRect& rect,
                                                 bool border)
{
    // Without a window, a peer of the expected kind or a client panel there is nothing to put the
    // table in, and the result is null.
    wxWindow* parent = nullptr;
    if (window != nullptr)
        if (auto* peer = dynamic_cast<XWindowPeer*>(window->GetPeer()))
            parent = peer->GetClientPanel();
    return parent != nullptr ? new XTableControl(parent, rect, border) : nullptr;
}

// Right and bottom of rect are inclusive here, hence the + 1: 0 to 99 makes a width of 100. An
// empty or reversed rectangle still gives a panel of one pixel.
XTableControl::XTableControl(wxWindow* parent, const QRect& rect, bool border)
    : XWidgetPeer(new wxPanel(parent, wxID_ANY, wxPoint(rect.left, rect.top),
                              wxSize(std::max(rect.right - rect.left + 1, 1),
                                     std::max(rect.bottom - rect.top + 1, 1)),
                              wxTAB_TRAVERSAL | (border ? wxBORDER_SIMPLE : wxBORDER_NONE)))
{
    wxPanel* panel = GetWidget();
    m_strip = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxSize(-1, 26));
    m_strip->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_strip->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    m_strip->Hide();
    m_grid = new wxGrid(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    // The grid deletes the table, because of the true argument below, and the table deletes its
    // provider. The provider points back at this object, so the grid must not outlive it.
    m_table = new XTableGridTable(m_rows);
    m_table->SetAttrProvider(new XTableAttrProvider(*this));
    m_grid->SetTable(m_table, true, wxGrid::wxGridSelectRows);
    m_grid->SetRowLabelSize(0);
    // wxGrid ignores widths below its minimum (15 by default); ours go down to 10.
    m_grid->SetColMinimalAcceptableWidth(10);
    m_grid->SetColLabelSize(m_grid->GetCharHeight() + 8);
    // The height of a row of plain text, kept apart from the grid's default, which
    // UpdateRowHeights may change.
    m_textRowHeight = m_grid->GetCharHeight() + 6;
    m_grid->SetDefaultRowSize(m_textRowHeight, true);
    // Hides the grid's own frame around its cursor cell; the focused row is marked by
    // DrawFocusFrame instead.
    m_grid->SetCellHighlightPenWidth(0);
    m_grid->SetCellHighlightROPenWidth(0);
    m_grid->SetGridLineColour(TableColour(17));
    m_grid->EnableDragRowSize(false);
    m_grid->DisableDragGridSize();
    m_grid->SetSelectionBackground(m_grid->GetDefaultCellBackgroundColour());
    m_messagePanel = new XMessagePanel(m_grid);
    m_messagePanel->Hide();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_strip, 0, wxEXPAND);
    sizer->Add(m_grid, 1, wxEXPAND);
    panel->SetSizer(sizer);
    panel->Layout();
    // Bound last, because the handlers use the strip, the grid and the table.
    BindGridEvents();
}

XTableControl::~XTableControl()
{
    // Callbacks queued for the owner are removed while the widget still exists, so that none of
    // them runs later on a grid that is gone.
    if (QControl* owner = GetControl())
        QDelayedCallbackManager::Get().RemoveAll(owner);
    DestroyWidget();
}

// Null when the control is no longer live or isn't a QTableControl. Events can arrive in that
// state, so the callers test the result.
QTableControl* XTableControl::GetOwner() const
{
    QControl* control = GetLiveControl();
    return control != nullptr
               ? static_cast<QTableControl*>(control->RuntimeCast(QTableControl::s_runtimeInfo))
               : nullptr;
}

void XTableControl::BindGridEvents()
{
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &XTableControl::OnCellLeftClick, this);
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &XTableControl::OnCellLeftDoubleClick, this);
    m_grid->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &XTableControl::OnLabelLeftClick, this);
    m_grid->Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, &XTableControl::OnLabelRightClick, this);
    m_grid->Bind(wxEVT_GRID_COL_AUTO_SIZE, &XTableControl::OnColumnAutoSize, this);
    m_grid->Bind(wxEVT_GRID_COL_SIZE, &XTableControl::OnColumnSized, this);
    m_grid->Bind(wxEVT_GRID_COL_MOVE, &XTableControl::OnColumnMoved, this);
    m_grid->Bind(wxEVT_GRID_ROW_MOVE, &XTableControl::OnRowMoved, this);
    m_grid->Bind(wxEVT_GRID_EDITOR_SHOWN, &XTableControl::OnEditorShown, this);
    m_grid->Bind(wxEVT_GRID_EDITOR_HIDDEN, &XTableControl::OnEditorHidden, this);
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &XTableControl::OnCellChanged, this);
    m_grid->Bind(wxEVT_KEY_DOWN, &XTableControl::OnKeyDown, this);
    // Before the window's dialog keys: Enter on a row whose cell has an edit callback is the
    // table's own.
    m_grid->Bind(wxEVT_CHAR_HOOK,
                 [this](wxKeyEvent& event)
                 {
                     // RunEditCallback both tries and runs the callback. If it returns true the
                     // key is used up; otherwise Skip lets Enter go on to the dialog's default
                     // button.
                     const int key = event.GetKeyCode();
                     if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
                         !event.HasAnyModifiers() && !m_grid->IsCellEditControlShown() &&
                         RunEditCallback(m_rows.GetFocusedPosition()))
                         return;
                     event.Skip();
                 });
    m_grid->Bind(wxEVT_SIZE,
                 [this](wxSizeEvent& event)
                 {
                     event.Skip();
                     // Deferred until the grid has laid out its inner windows for the new size,
                     // which decides whether a column can be frozen.
                     CallAfter([this] { UpdateFrozenColumns(); });
                 });
    m_grid->GetGridColLabelWindow()->Bind(wxEVT_MOTION,
                                          [this](wxMouseEvent& event)
                                          {
                                              event.Skip();
                                              UpdateHeaderToolTip(event.GetX());
                                          });
    // The focus sits on the grid's inner cell window, so its events are taken there and not from
    // the grid.
    m_grid->GetGridWindow()->Bind(wxEVT_SET_FOCUS, &XTableControl::OnFocus, this);
    m_grid->GetGridWindow()->Bind(wxEVT_KILL_FOCUS, &XTableControl::OnFocus, this);
    // The grid's own selection never shows: ours is painted by the cells.
    m_grid->Bind(wxEVT_GRID_RANGE_SELECTING, [](wxGridRangeSelectEvent& event) { event.Veto(); });
    // A click beside the labels names no column, but still counts as one on the group strip.
    m_strip->Bind(wxEVT_RIGHT_DOWN,
                  [this](wxMouseEvent& event)
                  { ShowHeaderMenu(nullptr, true, m_strip->ClientToScreen(event.GetPosition())); });
}

// Translates a place in the grid into the model's cell by way of the shown column and the record
// at that row. Row-number columns, unknown columns and rows without a record give null, which the
// callers have to expect.
QTableCell* XTableControl::CellAt(int row, int col) const
{
    const QTableColumn* column = m_table->GetShownColumn(col);
    const QTableRecord* record = m_rows.GetRecord(m_rows.GetRecordAt(row));
    if (column == nullptr || record == nullptr || col < m_rows.GetRowNumberColumns())
        return nullptr;
    return record->GetCell(column->item);
}

// Walks up from the focused window, so an open cell editor or the grid itself counts as the table
// having the focus.
bool XTableControl::HasFocusWithin() const
{
    for (const wxWindow* focus = wxWindow::FindFocus(); focus != nullptr; focus = focus->GetParent())
        if (focus == GetWidget())
            return true;
    return false;
}

// Three conditions can each refuse the frame: the mode or an empty selection, a selection hidden
// for want of focus, and last the report host. Without a host the answer is yes.
bool XTableControl::ShowsFocusFrame() const
{
    if (m_focusFrameMode == kNoFocusFrame || m_rows.GetSelectedCount() == 0)
        return false;
    const QTableControl* owner = GetOwner();
    if (m_focusFrameMode == kFocusFrameUnlessHidden && owner != nullptr &&
        owner->GetOptions().hideUnfocusedSelection && !HasFocusWithin())
        return false;
    const QTableReportHost* host = owner != nullptr ? owner->GetReportHost() : nullptr;
    return host == nullptr || host->ShowsFocusFrame();
}

// Brings the grid in line with the model: widths that differ, the frozen column and the sort
// arrow. The arrow is removed when the sorted item has no column in the grid.
void XTableControl::UpdateColumns()
{
    for (int col = 0; col < m_grid->GetNumberCols(); ++col)
        if (const QTableColumn* column = m_table->GetShownColumn(col))
            if (m_grid->GetColSize(col) != column->width)
                m_grid->SetColSize(col, column->width);
    UpdateFrozenColumns();
    const int sortCol = m_table->GetGridColumn(m_rows.GetSortItem());
    if (sortCol >= 0)
        m_grid->SetSortingColumn(sortCol, m_rows.IsSortIncreasing());
    else
        m_grid->UnsetSortingColumn();
}

void XTableControl::UpdateFrozenColumns()
{
    // The grid refuses to freeze more than its window shows (a hidden or tiny window tries
    // again when it is sized), and it freezes nothing while columns or rows may be dragged:
    // a table with row numbers keeps its columns and rows in place.
    const int frozen = m_rows.GetRowNumberColumns() > 0 && m_grid->GetNumberCols() > 1 ? 1 : 0;
    const QTableControl* owner = GetOwner();
    const bool dragRows = owner != nullptr && owner->GetOptions().dragRows;
    if (frozen != m_frozenColumns)
    {
        // Dragging is switched off first, as FreezeTo refuses while it is on. After a failure
        // m_frozenColumns keeps its old value, so the next size event sees the difference and
        // tries again.
        m_grid->EnableDragColMove(false);
        m_grid->EnableDragRowMove(false);
        if (m_grid->FreezeTo(0, frozen))
            m_frozenColumns = frozen;
    }
    // Both values must be 0. If a column is wanted but couldn't be frozen yet, dragging stays off,
    // since switching it on would block the next attempt.
    if (frozen == 0 && m_frozenColumns == 0)
    {
        m_grid->EnableDragColMove(true);
        m_grid->EnableDragRowMove(dragRows);
    }
}

void XTableControl::UpdateGroupStrip()
{
    // Windows take themselves out of their sizer when destroyed, so Clear only has the spacers
    // left to remove.
    m_strip->DestroyChildren();
    wxSizer* sizer = m_strip->GetSizer();
    sizer->Clear();
    sizer->AddSpacer(4);
    for (int item : m_rows.GetGroupOrder())
    {
        QTableColumn* column = m_rows.FindColumnOfItem(item);
        if (column == nullptr)
            continue;
        auto* label = new wxStaticText(m_strip, wxID_ANY, ToWxString(column->title), wxDefaultPosition,
                                       wxDefaultSize, wxBORDER_SIMPLE);
        label->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        // The handler keeps a bare pointer to the column, so the strip has to be rebuilt before a
        // column shown in it is destroyed.
        label->Bind(wxEVT_RIGHT_DOWN,
                    [this, column, label](wxMouseEvent& event)
                    { ShowHeaderMenu(column, true, label->ClientToScreen(event.GetPosition())); });
        sizer->Add(label, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 6);
    }
    if (m_rows.GetGroupOrder().empty())
        sizer->Add(new wxStaticText(m_strip, wxID_ANY, ""), 0, wxALIGN_CENTRE_VERTICAL);
    m_strip->Show(m_rows.IsGroupByShown());
    // The strip places its labels first; then the panel shares its height anew, because showing or
    // hiding the strip changes the grid's room.
    m_strip->Layout();
    GetWidget()->Layout();
}

// Refills everything after a change of the records, the sorting or the grouping. Each step builds
// on the one before: the model orders its rows, the table reports the new counts to the grid, and
// only then can heights and widths be set.
void XTableControl::Populate()
{
    // Closing the editor writes its value to the cell it was opened on. After the refill another
    // record may stand in that place.
    if (m_grid->IsCellEditControlEnabled())
        m_grid->DisableCellEditControl();
    m_rows.Populate();
    m_table->Update();
    UpdateRowHeights();
    UpdateColumns();
    UpdateGroupStrip();
    m_grid->ForceRefresh();
}

// The lighter counterpart of Populate: the model's rows stay as they are, while changes to the
// columns reach the grid.
void XTableControl::Redraw()
{
    m_table->Update();
    // Columns shown, hidden or moved since the last fill keep their own widths.
    UpdateColumns();
    // Shown or hidden view columns change what the rows ask for.
    if (m_rows.GetVisibleViewItems() != m_viewItems)
        UpdateRowHeights();
    m_grid->ForceRefresh();
}

void XTableControl::UpdateRowHeights()
{
    m_viewItems = m_rows.GetVisibleViewItems();
    // Without view columns all rows are as high as a line of text and nothing needs measuring. The
    // flag forces one more pass after the last view column has gone, which brings the rows back to
    // that height.
    if (!m_ownRowHeights && m_viewItems.empty())
        return;
    const std::vector<int> heights = m_rows.MeasureRowHeights(m_textRowHeight);
    // The commonest height is the grid's default, so that a table of equal rows stores none.
    std::map<int, int> counts;
    for (int height : heights)
        ++counts[height];
    int common = m_textRowHeight;
    int most = 0;
    // Heights of 18, 18 and 40 make 18 the default and leave one row with a size of its own. In a
    // tie the smaller height wins, because the map runs upwards and a later one needs a higher
    // count to replace it.
    for (const auto& [height, count] : counts)
        if (count > most)
        {
            most = count;
            common = height;
        }
    m_grid->BeginBatch();
    // This also resets the rows sized earlier, so it has to come before the loop that sets the
    // exceptions.
    m_grid->SetDefaultRowSize(common, true);
    // Rows are sized only as far as both the measured list and the grid reach.
    const int rows = std::min(int(heights.size()), m_grid->GetNumberRows());
    for (int row = 0; row < rows; ++row)
        if (heights[std::size_t(row)] != common)
            m_grid->SetRowSize(row, heights[std::size_t(row)]);
    m_grid->EndBatch();
    // True when at least one row differs from the default or the default isn't the height of a
    // text line. An empty table leaves both at their starting values and gives false.
    m_ownRowHeights = most != int(heights.size()) || common != m_textRowHeight;
}

int XTableControl::GetRowHeight()
{
    // The commonest height as of the last measuring; single rows may be higher or lower.
    return m_grid->GetDefaultRowSize();
}

void XTableControl::SetFocusedRowKeepSelection(int position)
{
    m_rows.SetFocusedPosition(position);
    EnsureVisible(position);
    m_grid->ForceRefresh();
}

void XTableControl::EnsureVisible(int position)
{
    // Passing the cursor's own column keeps the view from jumping sideways for another one. The
    // cursor is at -1 while the grid has none, which becomes column 0.
    if (position >= 0 && position < m_grid->GetNumberRows() && m_grid->GetNumberCols() > 0)
        m_grid->MakeCellVisible(position, std::max(m_grid->GetGridCursorCol(), 0));
}

// Takes the widest of the cells' texts and the title, with room added for a toggle image or a
// button. The result goes into the column as well as the grid, because UpdateColumns would
// otherwise bring back the old width.
void XTableControl::BestFitColumn(int item)
{
    const int col = m_table->GetGridColumn(item);
    QTableColumn* column = m_rows.FindColumnOfItem(item);
    if (col < 0 || column == nullptr)
        return;
    wxClientDC dc(m_grid->GetGridWindow());
    dc.SetFont(m_grid->GetDefaultCellFont());
    int width = m_rows.MeasureBestFit(
        item, [&dc](const NBaseString& text) { return dc.GetTextExtent(ToWxString(text)).x; });
    // A check box or toggle image counts as a glyph of its own.
    const QTableRecord* first = m_rows.GetRecord(m_rows.GetRecordAt(m_rows.GetRowCount() - 1));
    const QTableCell* cell = first != nullptr ? first->GetCell(item) : nullptr;
    if (cell != nullptr && (cell->GetKind() == QTableCell::Kind::Check ||
                            cell->GetKind() == QTableCell::Kind::CheckWithDefault))
        width += ToggleWithDefaultPane::kImageSize;
    if (cell != nullptr && column->comboButton &&
        (cell->GetKind() == QTableCell::Kind::Combo || cell->editCallback != nullptr))
        width += kComboButtonWidth;
    // The header names the column whole too.
    width = std::max(width, TitleWidth(*column));
    // The floor of 10 equals the grid's smallest accepted width, so the model and the grid hold
    // the same number.
    column->width = std::max(width, 10);
    m_grid->SetColSize(col, column->width);
    // A narrower last column would leave a gap at the right, so it is stretched again. The false
    // argument keeps FitLastColumn from calling back into this method.
    if (QTableControl* owner = GetOwner(); owner != nullptr && owner->GetOptions().stretchLastColumn &&
                                           col == m_grid->GetNumberCols() - 1)
        FitLastColumn(false);
    m_grid->ForceRefresh();
}

void XTableControl::BestFitAllColumns()
{
    for (int col = 0; col < m_grid->GetNumberCols(); ++col)
        if (const QTableColumn* column = m_table->GetShownColumn(col))
            BestFitColumn(column->item);
    // The fitted widths replace whatever the user had dragged.
    m_userSized = false;
    m_grid->ForceRefresh();
}

void XTableControl::FitLastColumn(bool bestFit)
{
    const int last = m_grid->GetNumberCols() - 1;
    QTableColumn* column = m_table->GetShownColumn(last);
    if (column == nullptr)
        return;
    if (bestFit)
    {
        BestFitColumn(column->item);
        return;
    }
    int others = 0;
    for (int col = 0; col < last; ++col)
        others += m_grid->GetColSize(col);
    // The last column only ever grows here. In a window of 500 with 380 taken by the others, a
    // width of 90 becomes 120, while a width of 150 stays and the grid scrolls.
    column->width = std::max(m_grid->GetColSize(last), m_grid->GetGridWindow()->GetClientSize().x - others);
    m_grid->SetColSize(last, column->width);
}

int XTableControl::TitleWidth(const QTableColumn& column) const
{
    // An empty title asks for no room, not even the margin.
    if (column.title.IsEmpty())
        return 0;
    wxClientDC dc(m_grid->GetGridColLabelWindow());
    dc.SetFont(m_grid->GetLabelFont());
    // The margin a cell's best fit gives its text.
    return dc.GetTextExtent(ToWxString(column.title)).x + 10;
}

void XTableControl::FitColumnsToTitles()
{
    for (int col = 0; col < m_grid->GetNumberCols(); ++col)
    {
        QTableColumn* column = m_table->GetShownColumn(col);
        if (column == nullptr)
            continue;
        const int title = TitleWidth(*column);
        // Columns already wide enough are left alone, so widths set by the user or by a fit never
        // shrink here.
        if (title > m_grid->GetColSize(col))
        {
            column->width = title;
            m_grid->SetColSize(col, title);
        }
    }
    m_grid->ForceRefresh();
}

// Computes how wide the whole control has to be to show its columns without scrolling sideways,
// with room for a vertical scroll bar whether or not one shows now.
int XTableControl::GetWidthForColumns()
{
    int width = 0;
    for (int col = 0; col < m_grid->GetNumberCols(); ++col)
        width += m_grid->GetColSize(col);
    // Whatever lies around the cells: borders, a scroll bar when shown, frozen columns (which
    // the sum holds already).
    width += GetWidget()->GetSize().x - m_grid->GetGridWindow()->GetClientSize().x;
    // The frozen column has a window of its own beside the cell window, so the difference above
    // counted it a second time.
    if (wxWindow* frozen = m_grid->GetFrozenColGridWindow())
        width -= frozen->GetSize().x;
    // Room for the vertical scroll bar that more rows bring, unless it takes its room already
    // (the grid itself has no border).
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_grid);
    // With columns of 300, borders of 5 and a bar of 15: if the bar shows, the difference above
    // already brought 20 and nothing is added; if not, it brought 5 and the bar's 15 follow. Both
    // ways give 320.
    const int taken = m_grid->GetSize().x - m_grid->GetClientSize().x;
    return width + std::max(scrollBar - taken, 0);
}

void XTableControl::ApplyOptions()
{
    // Editing stays on for the grid as a whole; the read-only flag of each cell and OnEditorShown
    // decide what can be edited.
    m_grid->EnableEditing(true);
    if (const QTableControl* owner = GetOwner())
    {
        // A height of 0 hides the header.
        m_grid->SetColLabelSize(owner->GetOptions().header ? m_grid->GetCharHeight() + 8 : 0);
        m_grid->EnableGridLines(owner->GetOptions().gridLines);
    }
    UpdateFrozenColumns();
    m_grid->ForceRefresh();
}

void XTableControl::DrawMessage(const NBaseString& text)
{
    m_message = text;
    auto* panel = static_cast<XMessagePanel*>(m_messagePanel);
    panel->text = ToWxString(text);
    if (m_message.IsEmpty())
    {
        panel->Hide();
        return;
    }
    // The rows area: the grid below its header.
    const wxSize size = m_grid->GetClientSize();
    const int header = m_grid->GetColLabelSize();
    panel->SetSize(0, header, size.x, std::max(size.y - header, 0));
    panel->Show();
    // The panel shares its parent with the grid's inner windows and has to lie above them to cover
    // the rows.
    panel->Raise();
    panel->Refresh();
}

// The common end of a user's change. The caller works out both flags beforehand, and the owner
// hears of the selection before the focus.
void XTableControl::AfterUserChange(bool selectionChanged, bool focusChanged)
{
    m_grid->ForceRefresh();
    QTableControl* owner = GetOwner();
    if (owner == nullptr)
        return;
    if (selectionChanged)
        owner->NotifySelectionChanged();
    if (focusChanged)
        owner->NotifyFocusChanged();
}

void XTableControl::SelectOnly(int row)
{
    const int before = m_rows.GetFocusedPosition();
    // Clears what earlier changes left in the flag, so that it tells of this one alone.
    m_rows.ResetSelectionChanged();
    // A row that is already the only one selected is left alone, so a second click on it doesn't
    // report a change.
    if (!(m_rows.GetSelectedCount() == 1 && m_rows.IsRowSelected(row)))
    {
        m_rows.ClearSelection();
        m_rows.SelectRow(row, true);
    }
    m_rows.SetFocusedPosition(row);
    const bool changed = m_rows.IsSelectionChanged();
    m_rows.ResetSelectionChanged();
    AfterUserChange(changed, before != row);
}

// Handles a click by the first case that fits: the group's button, the cell's click callback, a
// toggle, an edit button, a drop button, and last the plain selection. x is measured from the left
// edge of the cell. A case that returns early skips the selection code at the end, so those that
// need the row selected call SelectOnly themselves.
void XTableControl::ClickCell(int row, int col, int x, bool control, bool shift)
{
    if (row < 0 || row >= m_rows.GetRowCount())
        return;
    const QTableColumn* column = m_table->GetShownColumn(col);
    if (m_rows.IsGroupRow(row))
    {
        // The button before the caption opens and closes the group.
        const int indent = 4 + 16 * m_rows.GetGroupRowLevel(row);
        // At level 1 the button is drawn from 20 to 32 and clicks left of 36 count, the empty
        // indent included. A click further right doesn't open or close the group.
        if (col == m_table->GetFirstSpannedColumn() && x < indent + 16)
        {
            m_rows.SetGroupRowCollapsed(row, !m_rows.IsGroupRowCollapsed(row));
            // Opening or closing a group changes the number of rows, which the grid has to learn
            // before it is painted.
            m_table->Update();
            m_grid->ForceRefresh();
            return;
        }
    }
    QTableCell* cell = CellAt(row, col);
    if (cell != nullptr && cell->clickCallback != nullptr)
    {
        cell->clickCallback(m_rows, m_rows.GetRecordAt(row), cell->GetItem());
        m_grid->ForceRefresh();
        return;
    }
    if (cell != nullptr && cell->GetKind() == QTableCell::Kind::CheckWithDefault)
    {
        // The row is selected before the state moves on, so the owner hears of the selection while
        // the cell still has its old state.
        SelectOnly(row);
        cell->CycleState();
        m_grid->ForceRefresh();
        return;
    }
    // Only the strip at the right edge, as wide as the drawn button, starts the edit. A click on
    // the text beside it just selects the row.
    if (cell != nullptr && cell->GetKind() == QTableCell::Kind::Text && column != nullptr &&
        column->comboButton && cell->editCallback != nullptr &&
        x >= m_grid->GetColSize(col) - kComboButtonWidth)
    {
        SelectOnly(row);
        cell->editCallback(m_rows, m_rows.GetRecordAt(row), cell->GetItem());
        m_grid->ForceRefresh();
        return;
    }
    if (cell != nullptr && cell->GetKind() == QTableCell::Kind::Combo && column != nullptr &&
        column->comboButton && x >= m_grid->GetColSize(col) - kComboButtonWidth)
    {
        // A click while the list is closing would open it again at once.
        if (m_comboGuard.IsClosing())
            return;
        SelectOnly(row);
        StartEdit(row, col, true);
        return;
    }
    const int before = m_rows.GetFocusedPosition();
    m_rows.ResetSelectionChanged();
    if (control && m_rows.IsMultipleSelection())
        m_rows.SelectRow(row, !m_rows.IsRowSelected(row));
    else if (shift && m_rows.IsMultipleSelection() && before >= 0)
    {
        // The range runs from the focused row, which stays where it is on a shift click. With the
        // focus on 3, a shift click on 6 selects 3 to 6, and one on 1 after that selects 1 to 3.
        m_rows.ClearSelection();
        for (int r = std::min(before, row); r <= std::max(before, row); ++r)
            m_rows.SelectRow(r, true);
    }
    else if (!(m_rows.GetSelectedCount() == 1 && m_rows.IsRowSelected(row)))
    {
        m_rows.ClearSelection();
        m_rows.SelectRow(row, true);
    }
    if (!shift)
        m_rows.SetFocusedPosition(row);
    // A check box flips wherever in its cell the click falls, and with Ctrl or Shift held as well.
    if (cell != nullptr && cell->GetKind() == QTableCell::Kind::Check)
        cell->SetValue(cell->GetValue() != 0 ? 0 : 1);
    const bool changed = m_rows.IsSelectionChanged();
    // Reset before the owner is told, so that a selection the owner makes in its handler leaves
    // its own mark in the flag.
    m_rows.ResetSelectionChanged();
    AfterUserChange(changed, m_rows.GetFocusedPosition() != before);
}

// Tries the cases in a fixed order: a group row opens or closes, then come the cell's double-click
// callback, its edit callback, the colour picker and last the in-place editor. The callbacks go
// first, so they replace the built-in editing of their cell.
void XTableControl::DoubleClickCell(int row, int col)
{
    if (row < 0 || row >= m_rows.GetRowCount())
        return;
    if (m_rows.IsGroupRow(row))
    {
        m_rows.SetGroupRowCollapsed(row, !m_rows.IsGroupRowCollapsed(row));
        m_table->Update();
        m_grid->ForceRefresh();
        return;
    }
    QTableCell* cell = CellAt(row, col);
    if (cell == nullptr)
        return;
    if (cell->doubleClickCallback != nullptr)
    {
        cell->doubleClickCallback(m_rows, m_rows.GetRecordAt(row), cell->GetItem());
        return;
    }
    if (cell->editCallback != nullptr)
    {
        SelectOnly(row);
        cell->editCallback(m_rows, m_rows.GetRecordAt(row), cell->GetItem());
        return;
    }
    if (cell->GetKind() == QTableCell::Kind::Color)
    {
        EditColor(row, col);
        return;
    }
    const QTableColumn* column = m_table->GetShownColumn(col);
    const QTableControl* owner = GetOwner();
    // A list cell needs no option to get here, but its editor still opens only if GetAttr made the
    // cell writable.
    if (cell->GetKind() == QTableCell::Kind::Combo ||
        (owner != nullptr && owner->GetOptions().editCells && column != nullptr &&
         column->editable && cell->AcceptsInPlaceEdit()))
        StartEdit(row, col, cell->GetKind() == QTableCell::Kind::Combo);
}

void XTableControl::StartEdit(int row, int col, bool openList)
{
    m_grid->SetGridCursor(row, col);
    // OnEditorShown vetoes an editor unless this flag is set. The event comes during the next
    // call, so the flag can be taken back right after it.
    m_startingEdit = true;
    m_grid->EnableCellEditControl(true);
    m_startingEdit = false;
    if (!openList || !m_grid->IsCellEditControlShown())
        return;
    wxGridCellEditor* editor = m_grid->GetCellEditor(row, col);
    // The list opens once the current event is done with. Queued on the combo box itself, the call
    // is dropped if the editor is destroyed before then.
    if (auto* combo = dynamic_cast<wxComboBox*>(editor->GetControl()))
        combo->CallAfter([combo] { combo->Popup(); });
    // GetCellEditor added a reference for the caller, which has to be given back.
    editor->DecRef();
}

void XTableControl::EditColor(int row, int col)
{
    QTableCell* cell = CellAt(row, col);
    if (cell == nullptr)
        return;
    // The picker offers the automatic colour beside the dialog's own choice.
    wxMenu menu;
    menu.Append(1, "Automatic");
    menu.Append(2, "More Colors...");
    const wxRect rect = m_grid->CellToRect(row, col);
    // CellToRect ignores scrolling, so the position is converted first: with the grid scrolled
    // down by 300, a cell edge at 400 lies at 100 in the window. Going through the screen then
    // turns cell-window coordinates into those of the grid, on which the menu is opened.
    const wxPoint at = m_grid->GetGridWindow()->ClientToScreen(
        m_grid->CalcScrolledPosition(rect.GetBottomLeft()));
    int chosen = 0;
    {
        // The scope covers the menu alone and has ended before the colour dialog runs.
        const XNestedRuns::PopUpScope shown(menu);
        chosen = m_grid->GetPopupMenuSelectionFromUser(menu, m_grid->ScreenToClient(at));
    }
    if (chosen == 1)
        cell->SetColorValue(QTableCell::kAutomaticColor);
    else if (chosen == 2)
    {
        wxColourData data;
        const QColor color = cell->GetColor();
        data.SetColour(wxColour(color.red, color.green, color.blue));
        wxColourDialog dialog(GetWidget(), &data);
        // Cancelling the dialog, like closing the menu without a choice, leaves the cell's colour
        // as it was.
        if (dialog.ShowModal() != wxID_OK)
            return;
        const wxColour picked = dialog.GetColourData().GetColour();
        cell->SetColor(QColor(picked.Red(), picked.Green(), picked.Blue()));
    }
    else
        return;
    m_grid->ForceRefresh();
    m_grid->SetFocus();
}

void XTableControl::ShowHeaderMenu(const QTableColumn* column, bool onGroupBy,
                                   const wxPoint& screenPoint)
{
    // Not while the user edits a cell.
    QTableControl* owner = GetOwner();
    if (owner == nullptr || m_grid->IsCellEditControlShown())
        return;
    owner->TrackHeaderMenu(const_cast<QTableColumn*>(column), onGroupBy,
                           QPoint(screenPoint.x, screenPoint.y));
}

void XTableControl::OnComboClosed()
{
    // Tells the guard, which ClickCell asks before it opens a list, that the list has just closed.
    m_comboGuard.OnListClosed();
}

void XTableControl::OnCellLeftClick(wxGridEvent& event)
{
    const wxRect rect = m_grid->CellToRect(event.GetRow(), event.GetCol());
    // The event gives a position in the window, while the cell's rectangle ignores scrolling.
    // Scrolled by 100, a click at 250 is at 350 in the grid, so it lies 50 pixels into a cell that
    // starts at 300. The event isn't skipped, which keeps the grid from handling the click in its
    // own way.
    const wxPoint point = m_grid->CalcUnscrolledPosition(event.GetPosition());
    ClickCell(event.GetRow(), event.GetCol(), point.x - rect.x, event.ControlDown(), event.ShiftDown());
    m_grid->SetFocus();
}

void XTableControl::OnCellLeftDoubleClick(wxGridEvent& event)
{
    DoubleClickCell(event.GetRow(), event.GetCol());
}

void XTableControl::OnLabelLeftClick(wxGridEvent& event)
{
    QTableControl* owner = GetOwner();
    QTableColumn* column = m_table->GetShownColumn(event.GetCol());
    // Column titles report row -1; a row of 0 or more would be a row label.
    if (owner == nullptr || column == nullptr || event.GetRow() >= 0)
        return;
    if (!owner->GetOptions().sortByHeader || !column->sortable)
        return;
    // The first click on a column sorts it upwards and the next one downwards. Clicking another
    // column starts upwards again, whatever the direction was before.
    const bool increasing = !(m_rows.IsSortItem(column->item) && m_rows.IsSortIncreasing());
    m_rows.SortBy(column->item, increasing);
    Populate();
    owner->NotifyColumnsChanged(column);
}

void XTableControl::UpdateHeaderToolTip(int x)
{
    int logical = 0;
    m_grid->CalcUnscrolledPosition(x, 0, &logical, nullptr);
    const int col = m_grid->XToCol(logical);
    const QTableColumn* column = col != wxNOT_FOUND ? m_table->GetShownColumn(col) : nullptr;
    const wxString tip = column != nullptr ? ToWxString(column->tooltip) : wxString();
    wxWindow* header = m_grid->GetGridColLabelWindow();
    // The mouse sends many motion events within one title, so the tip is touched only when its
    // text changes.
    if (header->GetToolTipText() == tip)
        return;
    if (tip.empty())
        header->UnsetToolTip();
    else
        header->SetToolTip(tip);
}

void XTableControl::OnLabelRightClick(wxGridEvent& event)
{
    if (event.GetRow() >= 0)
        return;
    const QTableColumn* column = m_table->GetShownColumn(event.GetCol());
    const wxPoint screen = m_grid->GetGridColLabelWindow()->ClientToScreen(event.GetPosition());
    ShowHeaderMenu(column, false, screen);
}

void XTableControl::OnColumnAutoSize(wxGridSizeEvent& event)
{
    // A double click on the divider fits the column on its left; the grid's own fit is off.
    if (const QTableColumn* column = m_table->GetShownColumn(event.GetRowOrCol()))
        BestFitColumn(column->item);
}

void XTableControl::OnColumnSized(wxGridSizeEvent& event)
{
    // Kept in the column too, or the next UpdateColumns would undo the user's drag.
    if (QTableColumn* column = m_table->GetShownColumn(event.GetRowOrCol()))
        column->width = m_grid->GetColSize(event.GetRowOrCol());
    m_userSized = true;
}

void XTableControl::OnColumnMoved(wxGridEvent& event)
{
    const int col = event.GetCol();
    // The grid places the column after the event: read where, then move ours instead.
    CallAfter(
        [this, col]
        {
            const int to = m_grid->GetColPos(col);
            // Undoes the grid's own reordering, so its column numbers match the model's order
            // again. If column 0 was dropped at place 2, col is 0 and to is 2, and both are looked
            // up in the old order, before m_table->Update().
            m_grid->ResetColPos();
            QTableColumn* moved = m_table->GetShownColumn(col);
            QTableColumn* target = m_table->GetShownColumn(to);
            if (moved == nullptr || target == nullptr || moved == target)
                return;
            // The model counts its columns in its own way, so the grid's numbers are translated by
            // GetColumnPosition and not used directly.
            m_rows.MoveColumn(m_rows.GetColumnPosition(*moved), m_rows.GetColumnPosition(*target));
            m_table->Update();
            UpdateColumns();
            m_grid->ForceRefresh();
            if (QTableControl* owner = GetOwner())
                owner->NotifyColumnsChanged(moved);
        });
}

void XTableControl::OnRowMoved(wxGridEvent& event)
{
    const int row = event.GetRow();
    // As with columns, the new place can be read only after the event. The move is then undone in
    // the grid and made on the records, and Populate lays out the rows afresh. Rows without a
    // record can be neither moved nor used as a target.
    CallAfter(
        [this, row]
        {
            const int to = m_grid->GetRowPos(row);
            m_grid->ResetRowPos();
            const int from = m_rows.GetRecordAt(row);
            const int target = m_rows.GetRecordAt(to);
            if (from < 0 || target < 0 || from == target)
                return;
            m_rows.MoveRecord(from, target);
            Populate();
            if (QTableControl* owner = GetOwner())
                owner->NotifyDropped();
        });
}

void XTableControl::OnEditorShown(wxGridEvent& event)
{
    // Only our own start of an edit: typing on the grid's cursor cell edits nothing.
    if (!m_startingEdit)
        event.Veto();
    else
        event.Skip();
}

void XTableControl::OnEditorHidden(wxGridEvent& event)
{
    event.Skip();
    // Only list cells matter to the guard; closing a text editor must not hold up the next click
    // on a drop button.
    if (const QTableCell* cell = CellAt(event.GetRow(), event.GetCol());
        cell != nullptr && cell->GetKind() == QTableCell::Kind::Combo)
        OnComboClosed();
}

void XTableControl::OnCellChanged(wxGridEvent& event)
{
    event.Skip();
    m_grid->ForceRefresh();
}

void XTableControl::OnKeyDown(wxKeyEvent& event)
{
    QTableControl* owner = GetOwner();
    const int key = event.GetKeyCode();
    // Stands before the test for an empty table, so the owner gets Ctrl+C even without rows. While
    // an editor is open, the key stays with it.
    if (owner != nullptr && !m_grid->IsCellEditControlShown() && key == 'C' &&
        event.GetModifiers() == wxMOD_CONTROL)
    {
        owner->NotifyCopyKey();
        return;
    }
    if (owner == nullptr || m_rows.GetRowCount() == 0 || m_grid->IsCellEditControlShown())
    {
        event.Skip();
        return;
    }
    if (key == WXK_UP || key == WXK_DOWN)
    {
        // The owner moves the focused row. Without Skip the grid's own cursor stays where it is.
        owner->MoveFocus(key == WXK_UP);
        return;
    }
    // The selection dialogs end on Enter through a cell's edit callback.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
        RunEditCallback(m_rows.GetFocusedPosition()))
        return;
    event.Skip();
}

// Runs the edit callback of the leftmost cell in the row that has one, and no other. False means
// that nothing ran, so the caller passes the key on; group rows and rows out of range end that way
// too.
bool XTableControl::RunEditCallback(int row)
{
    if (row < 0 || row >= m_rows.GetRowCount() || m_rows.IsGroupRow(row))
        return false;
    for (int col = 0; col < m_grid->GetNumberCols(); ++col)
        if (QTableCell* cell = CellAt(row, col); cell != nullptr && cell->editCallback != nullptr)
        {
            cell->editCallback(m_rows, m_rows.GetRecordAt(row), cell->GetItem());
            return true;
        }
    return false;
}

void XTableControl::OnFocus(wxFocusEvent& event)
{
    event.Skip();
    // Selection colours, the focus frame and the grey of the titles all depend on where the focus
    // is, so rows and header are both painted again.
    m_grid->ForceRefresh();
    m_grid->GetGridColLabelWindow()->Refresh();
}

#pragma once

// The column headers of a shown table whose text is wider than its column.

#include "native/XTableControl.h"
#include "native/XTableGridTable.h"
#include "native/XText.h"
#include "ui/QTableControl.h"
#include "ui/QTableRowModel.h"

#include <wx/dcclient.h>
#include <wx/grid.h>

#include <string>
#include <vector>

/// "title (text width and margins > column width)" for each shown column that cuts its header.
inline std::vector<std::string> CutHeaders(const QTableControl& table)
{
    std::vector<std::string> cut;
    auto* peer = static_cast<XTableControl*>(table.GetTablePeer());
    if (peer == nullptr)
        return {"no table"};
    wxGrid& grid = *peer->GetGrid();
    wxClientDC dc(grid.GetGridColLabelWindow());
    dc.SetFont(grid.GetLabelFont());
    for (int col = 0; col < grid.GetNumberCols(); ++col)
    {
        const QTableColumn* column = peer->GetGridTable().GetShownColumn(col);
        if (column == nullptr)
            continue;
        // The header keeps a few pixels on each side of its text.
        const int text = dc.GetTextExtent(ToWxString(column->title)).x + 4;
        if (text > grid.GetColSize(col))
            cut.push_back(std::string(column->title.GetText()) + " (" + std::to_string(text) +
                          " > " + std::to_string(grid.GetColSize(col)) + ")");
    }
    return cut;
}

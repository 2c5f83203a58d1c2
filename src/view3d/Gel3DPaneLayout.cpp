/*
 * Splits the pane into a grid with one cell per run and draws the lines between the cells. Compute
 * groups consecutive runs by the stack that holds their source pane, derives the column and row
 * counts from those groups, and stores whole-pixel cell sizes and rectangles. The line widths and
 * DrawSeparators work only from what the last Compute stored, so a new pane size or a changed set
 * of runs shows there only after Compute has run again.
 */
#include "view3d/Gel3DPaneLayout.h"

#include "display/GelPane.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "view/NGridPane.h"
#include "view3d/Gel3DPane.h"
#include "view3d/Gel3DPane_Gel.h"
#include "view3d/RenderImage3D.h"

#include <GL/gl.h>

#include <algorithm>

void Gel3DPaneLayout::Compute(const Gel3DPane& pane)
{
    const int count = pane.GetRunCount();
    cells.assign(std::size_t(count), kEmptyRect);
    const QPoint size = pane.GetSize();
    width = size.x;
    height = size.y;

    // Consecutive runs of one stack form a group.
    std::vector<int> groupOf(std::size_t(count), -1);
    std::vector<int> indexInGroup(std::size_t(count), 0);
    std::vector<int> groupSizes;
    GelStackPane* lastStack = nullptr;
    GelStackPane* firstStack = nullptr;
    bool anyRun = false;
    for (int i = 0; i < count; ++i)
    {
        GelPane* gelPane = pane.GetRun(i)->GetPane();
        if (gelPane == nullptr)
            continue;
        GelStackPane* stack = SheetPaneHost::StackOf(*gelPane);
        // A group ends as soon as the stack changes, so runs in stacks A, A, B, A form three
        // groups of 2, 1 and 1. Runs without a pane were skipped above and do not split a group.
        // anyRun covers a first run whose stack is null: it would equal the initial lastStack and
        // leave groupSizes empty for back() below.
        if (!anyRun || stack != lastStack)
            groupSizes.push_back(0);
        if (!anyRun)
            firstStack = stack;
        anyRun = true;
        lastStack = stack;
        groupOf[std::size_t(i)] = int(groupSizes.size()) - 1;
        indexInGroup[std::size_t(i)] = groupSizes.back()++;
    }
    groups = int(groupSizes.size());
    const int largest = groups > 0 ? *std::max_element(groupSizes.begin(), groupSizes.end()) : 0;

    transposed = false;
    // The stack's own grid shape is taken only when its panes are all shown. With some left out
    // the counts differ, and the general rule below applies.
    if (groups == 1 && firstStack != nullptr && firstStack->GetPaneCount() == groupSizes[0])
    {
        const NGridPane& grid = firstStack->GetInnerGrid();
        columns = grid.GetColumns();
        rows = grid.GetRows();
    }
    else
    {
        Sheet* sheet = pane.GetReport().GetReportSheet();
        // With a sheet grid of 1 in x each group becomes a row: groups of 3 and 2 runs give 2 rows
        // and 3 columns. Otherwise each group is a column, giving 2 columns and 3 rows.
        if (sheet != nullptr && sheet->GetGridSize().x == 1)
        {
            transposed = true;
            rows = groups;
            columns = largest;
        }
        else
        {
            columns = groups;
            rows = largest;
        }
    }
    // A stack grid not laid out yet has no columns: the group then fills one row.
    if (groups == 1 && (columns < 1 || rows < 1))
    {
        columns = std::max(1, largest);
        rows = 1;
    }
    // Without runs both counts are 0 here, and the divisions below need at least 1.
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    // Whole-pixel division leaves any remainder unused at the right and bottom: 700 pixels over 3
    // columns give cells of 233 and one spare pixel.
    cellWidth = width / columns;
    cellHeight = height / rows;

    for (int i = 0; i < count; ++i)
    {
        const int g = groupOf[std::size_t(i)];
        if (g < 0)
            continue;
        const int k = indexInGroup[std::size_t(i)];
        int column = 0;
        int row = 0;
        if (groups == 1)
        {
            // A single group fills row by row: with 3 columns, index 4 lands in column 1, row 1.
            column = k % columns;
            row = k / columns;
        }
        else if (transposed)
        {
            row = g;
            column = k;
        }
        else
        {
            column = g;
            row = k;
        }
        const int left = column * cellWidth;
        const int top = row * cellHeight;
        // The edges are inclusive and lie one pixel inside the cell: a cell 100 wide at left 0
        // covers 1 to 98.
        cells[std::size_t(i)] =
            QRect(left + 1, top + 1, left + cellWidth - 1 - 1, top + cellHeight - 1 - 1);
    }
}

int Gel3DPaneLayout::GetVerticalLineWidth() const
{
    // Untransposed, each column is one group, so the vertical lines are the group borders and are
    // drawn heavier.
    return !transposed && groups > 1 ? 3 : 1;
}

int Gel3DPaneLayout::GetHorizontalLineWidth() const
{
    return transposed && groups > 1 ? 3 : 1;
}

void Gel3DPaneLayout::DrawSeparators(RenderImage3D& /*scene*/) const
{
    if (width <= 0 || height <= 0)
        return;
    // The attribute stack does not cover the matrices, so those are pushed separately. The mask
    // does not save the matrix mode either, which is why the end sets it to GL_MODELVIEW by hand.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT |
                 GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Pane pixels, y down; the lines lie in front of every run.
    glOrtho(0.0, double(width), double(height), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // Without the depth test the drawing order decides, so the lines go over whatever was drawn
    // before them.
    glDisable(GL_DEPTH_TEST);
    // Smoothed lines cover their edge pixels in part: blended, those stay lighter.
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3f(0.0f, 0.0f, 0.0f);
    // The width is set before glBegin because GL rejects glLineWidth between glBegin and glEnd.
    const auto lines = [](float lineWidth, auto vertices)
    {
        glLineWidth(lineWidth);
        glBegin(GL_LINES);
        vertices();
        glEnd();
    };
    // A line of odd width w centred on a pixel's centre covers w whole pixels.
    lines(float(GetVerticalLineWidth()),
          [&]
          {
              for (int c = 1; c < columns; ++c)
              {
                  // For c * cellWidth = 100 the centre is 100.5: width 1 covers pixel 100, width 3
                  // covers 99 to 101.
                  const float x = float(c * cellWidth) + 0.5f;
                  glVertex3f(x, 0.0f, -1.0f);
                  glVertex3f(x, float(height), -1.0f);
              }
          });
    lines(float(GetHorizontalLineWidth()),
          [&]
          {
              for (int r = 1; r < rows; ++r)
              {
                  const float y = float(r * cellHeight) + 0.5f;
                  glVertex3f(0.0f, y, -1.0f);
                  glVertex3f(float(width), y, -1.0f);
              }
          });
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

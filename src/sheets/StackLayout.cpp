/*
 * Carries out a command of the layout menu on one stack or on the selected ones. The command is
 * looked up in the table first, then the target stacks are gathered and the counts settled. The
 * stacks change last, so a refused dialog leaves them untouched.
 */
#include "sheets/StackLayout.h"

#include "base/NDynamicArray.h"
#include "base/NStr.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"
#include "sheets/StackLayoutSettingsParam.h"

#include <algorithm>

bool ApplyStackLayout(GelStackPane& clicked, int command)
{
    const StackLayoutEntry* layout = nullptr;
    for (const StackLayoutEntry& entry : kStackLayouts)
        if (entry.command == command)
            layout = &entry;
    if (layout == nullptr)
        return false;
    NDynamicArray<GelStackPane*> targets;
    if (clicked.IsSelected() && clicked.GetSheet() != nullptr)
    {
        NDynamicArray<GelStackPane*> stacks;
        clicked.GetSheet()->GetStacks(stacks);
        for (int i = 0; i < stacks.GetCount(); ++i)
            if (stacks[i]->IsSelected() && stacks[i]->GetPaneCount() > 1)
                (void)targets.Add(stacks[i]);
    }
    // Also reached when the selection holds only stacks of one pane or none; the clicked stack
    // then takes the layout alone.
    if (targets.GetCount() == 0)
        (void)targets.Add(&clicked);
    int columns = layout->columns;
    int rows = layout->rows;
    if (command == kStackLayoutFree)
    {
        constexpr int kNone = 32000;
        columns = kNone;
        rows = kNone;
        for (int i = 0; i < targets.GetCount(); ++i)
        {
            // Stacks at (3, 2) and (2, 4) offer 2 columns and 2 rows; an automatic count, -1, wins
            // over any positive one.
            const QPoint current = targets[i]->GetLayout();
            columns = std::min(columns, current.x);
            rows = std::min(rows, current.y);
        }
        if (!StackLayoutSettingsParam::Ask(
                NStr("Image Layout"),
                NStr("Choose the number of cells displayed in the image pane."), columns, rows))
            return false;
    }
    for (int i = targets.GetCount() - 1; i >= 0; --i)
    {
        targets[i]->RestoreOrder();
        targets[i]->SetLayout(columns, rows);
    }
    return true;
}

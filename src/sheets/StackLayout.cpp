#include "sheets/StackLayout.h"

#include "base/NDynamicArray.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"

bool ApplyStackLayout(GelStackPane& clicked, int command)
{
    const StackLayoutEntry* layout = nullptr;
    for (const StackLayoutEntry& entry : kStackLayouts)
        if (entry.command == command && command != kStackLayoutFree)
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
    if (targets.GetCount() == 0)
        (void)targets.Add(&clicked);
    for (int i = targets.GetCount() - 1; i >= 0; --i)
    {
        targets[i]->RestoreOrder();
        targets[i]->SetLayout(layout->columns, layout->rows);
    }
    return true;
}

/*
 * Picks the batch to undo or redo from the sheet's own undo lists while a OneStepChooser object
 * lives.
 */
#pragma once

#include "command/NAction.h"
#include "command/NUndoList.h"
#include "command/UndoBatchChooser.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

/// The undo dialog answered with one step: the newest batch to undo, the oldest to redo.
class OneStepChooser : public UndoBatchChooser
{
public:
    OneStepChooser() { Install(this); }
    OneStepChooser(const OneStepChooser&) = delete;
    OneStepChooser& operator=(const OneStepChooser&) = delete;
    // Leaves no chooser installed instead of restoring an earlier one, so lifetimes must not
    // overlap.
    ~OneStepChooser() override { Install(nullptr); }

    bool Choose(Sheet& sheet, bool undo, int& batch, int& mask) override
    {
        ++runs;
        NDynamicArray<NUndoList*> lists;
        CollectUndoLists(&sheet, lists);
        std::vector<int> batches;
        for (NUndoList* list : lists)
            for (const NAction* record : undo ? list->GetUndoStack() : list->GetRedoStack())
                batches.push_back(record->GetBatch());
        // max_element of an empty range is end(), which must not be dereferenced; batch and mask
        // stay untouched.
        if (batches.empty())
            return false;
        // Batches 3, 5 and 4 give 5 to undo, 3 to redo.
        batch = undo ? *std::max_element(batches.begin(), batches.end())
                     : *std::min_element(batches.begin(), batches.end());
        mask = kAllKinds;
        return true;
    }

    // Also counts calls that returned false.
    int runs = 0;
};

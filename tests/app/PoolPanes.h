#pragma once

#include "GuiLoop.h"

#include "display/GelPane.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "ui/DelayedCallback.h"

#include <chrono>

/// Runs the loop, with its delayed callbacks, until the image pool sheet holds count panes,
/// leaving the sheet in pool and its panes in panes. False when that takes over 10 seconds.
inline bool WaitForPoolPanes(Sheet*& pool, NDynamicArray<GelPane*>& panes, int count)
{
    return RunLoopUntil(
        [&]
        {
            RunDelayedCallbacks();
            pool = GetImagePoolSheet();
            if (pool == nullptr)
                return false;
            panes.RemoveLast(panes.GetCount());
            pool->GetAllPanes(panes);
            return panes.GetCount() == count;
        },
        std::chrono::seconds(10));
}

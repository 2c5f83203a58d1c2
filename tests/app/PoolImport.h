#pragma once

#include "GuiLoop.h"
#include "ShellWindow.h"
#include "app/Application.h"
#include "display/GelPane.h"
#include "importwin/ParsingListDialogNew.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "ui/DelayedCallback.h"
#include "ui/QMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

/// The panes the image pool's sheet shows; 0 while there is no such sheet.
inline int PoolPaneCount()
{
    Sheet* pool = GetImagePoolSheet();
    if (pool == nullptr)
        return 0;
    NDynamicArray<GelPane*> panes;
    pool->GetAllPanes(panes);
    return panes.GetCount();
}

/// Waits until the image pool's sheet shows count panes (the import's last callbacks put the
/// runs there); false when that did not come within the limit.
inline bool WaitForPoolPanes(int count)
{
    return RunLoopUntil(
        [count]
        {
            RunDelayedCallbacks();
            return PoolPaneCount() >= count;
        });
}

/// Imports files through "File > Import > MS-Data..." into the image pool, starts the import
/// window, waits for the end of the import and hides the window. Callers check
/// HasFatalFailure() (or wrap the call in ASSERT_NO_FATAL_FAILURE).
inline void ImportIntoPool(Application& application, const std::vector<std::string>& files)
{
    using namespace std::chrono_literals;
    const int before = PoolPaneCount();
    ChoosingFileDialog chooser(files);
    ASSERT_TRUE(application.HandleMenuCommand(41067));
    ParsingListDialogNew* importWindow = ParsingListDialogNew::FindInstance();
    ASSERT_NE(importWindow, nullptr);
    QMessage start(ParsingListDialogNew::kStartCommand);
    EXPECT_TRUE(importWindow->DoCommand(start));
    ASSERT_TRUE(RunLoopUntil(
        []
        {
            RunDelayedCallbacks();
            return !ParsingListDialogNew::IsImportRunning();
        },
        60s));
    importWindow->Hide();
    (void)WaitForPoolPanes(before + int(files.size()));
}

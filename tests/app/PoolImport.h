#pragma once

#include "GuiLoop.h"
#include "ShellWindow.h"
#include "app/Application.h"
#include "importwin/ParsingListDialogNew.h"
#include "ui/DelayedCallback.h"
#include "ui/QMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

/// Imports files through "File > Import > MS-Data..." into the image pool, starts the import
/// window, waits for the end of the import and hides the window. Callers check
/// HasFatalFailure() (or wrap the call in ASSERT_NO_FATAL_FAILURE).
inline void ImportIntoPool(Application& application, const std::vector<std::string>& files)
{
    using namespace std::chrono_literals;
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
    RunLoopFor(500ms);
}

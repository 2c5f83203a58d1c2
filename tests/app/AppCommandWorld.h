#pragma once

#include "FakeCommandHost.h"
#include "command/ClickCmd.h"
#include "app/CommandExecutes.h"
#include "app/ProjectCommandExecutes.h"
#include "app/CommandTable.h"
#include "command/NCommandManager.h"

#include <gtest/gtest.h>

#include <map>

/// The stand-in host with what the commands' own tests and check marks ask of the application.
class AppHost : public FakeCommandHost
{
public:
    int GetMouseMode() override { return mouseMode; }
    void SetMouseMode(int number, int kind) override
    {
        mouseMode = number;
        mouseKind = kind;
    }
    bool IsDisplaySwitchOn(int number) override { return switches[number]; }
    bool IsToolWindowShown(int number) override { return switches[number]; }
    int GetLabelClipboardCount() override { return labels; }
    bool HasUnsavedChanges() override { return unsaved; }
    int GetClassCount(Sheet&) override { return classes; }
    bool ShowsDigeMatchSet(Sheet&) override { return dige; }
    bool IsSwitchedStackShown() override { return switchedStackShown; }
    bool HasSelectedMultiRunStack(Sheet&) override { return multiRunStack; }
    bool IsDetectionWindowOpen() override { return detectionWindow; }

    int mouseMode = 20001;
    int mouseKind = 0;
    std::map<int, bool> switches; // display switches and tool windows by toggle number
    int labels = 0;
    bool unsaved = false;
    int classes = 0;
    bool dige = false;
    bool switchedStackShown = false;
    bool multiRunStack = false;
    bool detectionWindow = false;
};

/// The command registry as the application builds it at start, over the stand-in host; the
/// registry is emptied before and after.
class AppCommandWorld : public ::testing::Test
{
protected:
    AppCommandWorld()
    {
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        InstallProjectCommandExecutes();
    }
    ~AppCommandWorld() override { NCommandManager::Instance().DeleteAllCommands(); }

    static NCmd& Command(int number)
    {
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        EXPECT_NE(command, nullptr) << number;
        return *command;
    }
    /// CanRun after the context is refreshed from the host.
    static bool CanRun(int number)
    {
        NCommandManager::Instance().UpdateContext();
        return Command(number).CanRun();
    }

    AppHost host; // installed before the commands are made, so that it sees their icons
};

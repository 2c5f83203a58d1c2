#pragma once

// The program's command table, its executes installed, for tests on an open sheet.

#include "app/CommandExecutes.h"
#include "app/CommandTable.h"
#include "command/ClickCmd.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "sheets/SheetsCommandHost.h"

/// The sheets' command host in the sheet mode of an open sheet.
class SheetModeHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
};

/// The program's command table over the current sheet.
class CommandTableWorld
{
public:
    CommandTableWorld() : m_previous(CommandHost::Install(&m_host))
    {
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
    }
    CommandTableWorld(const CommandTableWorld&) = delete;
    CommandTableWorld& operator=(const CommandTableWorld&) = delete;
    ~CommandTableWorld()
    {
        NCommandManager::Instance().DeleteAllCommands();
        (void)CommandHost::Install(m_previous);
    }

private:
    SheetModeHost m_host;
    CommandHost* m_previous;
};

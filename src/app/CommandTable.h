#pragma once

#include <span>

class NCmd;

/// The class of a command of the table: Cmd, Cmd2 (own enable test), CmdToggle or Cmd2Toggle.
enum class CommandClass
{
    C,
    C2,
    T,
    T2,
};

/// One row of the command table.
struct CommandRow
{
    int number;
    const char* name;
    CommandClass commandClass;
    int kind;
    unsigned enableMask;
    int menuMask;
    int icon;      // -1: none
    char ownTest;  // the letter of the own enable test of C2 and T2; 0 for none
};

/// Makes the table's commands once, in the order of the table, each registering itself with
/// the command manager (rows 1 to 183, then the rest). The commands are deleted by the manager.
void BuildCommandTable();
void BuildCommandTablePart1();
void BuildCommandTablePart2();

/// The letter of the command's own enable test; 0 for a command that has none or is not of
/// the table.
[[nodiscard]] char GetOwnEnableTest(const NCmd& command);

#pragma once

class CommandContext;
class NCmd;

/// The execute operations of the table's commands, by command number. Each subsystem installs
/// those of its commands at start-up; a command without one changes nothing and answers false,
/// so that a script stops there.
class CommandExecutes
{
public:
    /// Performs the command's work; false when it did not complete.
    using Function = bool (*)(NCmd& command, CommandContext& context);

    /// Installs function (null removes it) as the execute of number.
    static void Set(int number, Function function);
    /// The execute of number; null when none is installed.
    [[nodiscard]] static Function Find(int number);
    /// Runs the execute of the command's number; false without one.
    static bool Run(NCmd& command, CommandContext& context);

    /// Installs the executes of the commands that the application shell performs itself: the
    /// mouse-mode commands, the commands without effect, "Import MS-Data", "Add Files to Project" and
    /// "Quit".
    static void InstallShellExecutes();
};

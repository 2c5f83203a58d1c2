#pragma once

#include "command/Cmd.h"

class NBaseString;
class QWindow;

/// The command "Window Command": a run records a command that the user gave inside one window,
/// and replaying the run sends that command again to the same window, found by its script
/// identifier. The command table makes the one instance.
class WindowCommand : public Cmd<39014>
{
public:
    static constexpr int kNumber = 39014;

    using Cmd<39014>::Cmd;

    /// Records one run of the command naming window, number and name, with an empty undo record
    /// so that it shows in the history. Nothing while the application closes, or when the
    /// command is not registered.
    static void Record(const QWindow& window, int number, const NBaseString& name);
    /// While a script replays: the window named by the running command's parameters and the
    /// command number. False when no script runs, the parameters cannot be read or no window
    /// with the recorded identifier is open.
    [[nodiscard]] static bool ReadFromScript(QWindow*& window, int& number);

    /// Sends the replayed command to its window alone (it does not go up the command chain);
    /// false when it cannot be read or the window did not handle it.
    bool Execute(CommandContext& context) override;
};

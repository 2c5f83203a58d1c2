#pragma once

class CommandContext;
class NCmd;

/// The kinds of sheet as the command host answers them.
enum SheetKind : int
{
    kRawDataSheet = 0,
    kMatchSetSheet = 1,
    kAnalysisSetSheet = 2, // a match-set sheet too
    kImagePoolSheet = 3,
};

/// The own enable test of a command, by its letter (M, A, D, S, R, P, L, W, N, Z, E, H, G or
/// K), over the context and the command host; the tests marked "mask" also need the command's
/// enable mask to meet the context. An unknown letter is the mask test alone.
[[nodiscard]] bool RunOwnEnableTest(char test, const NCmd& command, const CommandContext& context);

/// The check mark of the toggle of that number: the mouse mode for the mouse-mode commands,
/// whether their tool window is shown for the tool-window commands, otherwise the display
/// setting that the toggle switches.
[[nodiscard]] bool IsToggleChecked(int number);

/// The mode kind that the mouse-mode command of that number selects; -1 for other commands.
[[nodiscard]] int GetMouseModeKind(int number);

#pragma once

/// Installs the executes of the match editing commands ("Add Matches", "Delete Matches",
/// "Unmatch MS-Runs", the three match selections) and of the match display commands
/// ("Show/Hide Vectors", "Show Match Id", "Hide Match Id", "Inverse Match Selection").
void InstallMatchEditExecutes();

/// The check mark of "Show/Hide Vectors": the current sheet shows its vectors; handled is false
/// for any other number.
[[nodiscard]] bool IsMatchToggleChecked(int number, bool& handled);

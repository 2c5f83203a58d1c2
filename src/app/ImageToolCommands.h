#pragma once

/// Installs the image tools' host (the current sheet, the warps of the landmarks, the LC-MS
/// preferences) and the executes of their commands: merging, concatenation, TIC, TIC
/// normalisation, background removal, the image from subfolders, and the display mass step's
/// window and switch.
void InstallImageToolExecutes();
/// Removes the host (at exit).
void UninstallImageToolHost();

/// The check mark of "Activate Display Mass Step": the current sheet's flag. handled is false
/// for other numbers.
[[nodiscard]] bool IsImageToolToggleChecked(int number, bool& handled);

#pragma once

/// Installs the executes of the image area's application commands: "Open Files", closing and
/// saving, "Crop", the three bookmark commands, "Align Image", the selection box's export and
/// import, printing and export of images and sheets, "Printer Setup", the run labels' toggle,
/// "User Manual", "Quit", and the two report replay commands. Each answers false when it did nothing.
void InstallImageAreaExecutes();

#pragma once

class QBaseWindow;

/// Gives a window the look of a notice: a white background behind it and its controls, and one
/// of its texts in the system's GUI font made bold. The window layer installs the native one.
using DialogLook = void (*)(QBaseWindow& window, int boldControl);

/// Installs look (null: none) and answers the one it replaces.
DialogLook InstallDialogLook(DialogLook look);
/// Through the installed look; nothing without one.
void ApplyNoticeLook(QBaseWindow& window, int boldControl);

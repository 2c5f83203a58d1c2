#pragma once

class QBaseWindow;

/// Gives a window the look of a notice: a white background behind it and its controls, one of
/// its texts in the system's GUI font made bold, and a bitmap resource in its picture control
/// (-1: none). The window layer installs the native one.
using DialogLook = void (*)(QBaseWindow& window, int boldControl, int pictureControl,
                            int bitmapResource);

/// Installs look (null: none) and answers the one it replaces.
DialogLook InstallDialogLook(DialogLook look);
/// Through the installed look; nothing without one.
void ApplyNoticeLook(QBaseWindow& window, int boldControl, int pictureControl,
                     int bitmapResource);

#pragma once

#include <wx/bitmap.h>

class wxWindow;

/// The splash window of the start-up: a borderless picture centred on the screen, closed by its
/// time-out or by any key or mouse button pressed anywhere in the program. The press still goes
/// to the window under it, but a key that closed the splash fires no shortcut. One at a time.
/// User-interface thread only.
class XSplashScreen
{
public:
    XSplashScreen() = delete;

    /// Nothing when a splash shows already.
    static void ShowSplashScreen(wxWindow* parent, const wxBitmap& bitmap, int timeoutMs);
    [[nodiscard]] static bool IsShown();
    /// Closes the splash at once; nothing when none shows.
    static void Close();
    /// True once after a key press closed the splash: that key must fire no shortcut.
    [[nodiscard]] static bool TakeClosingKey();

    /// The program's splash picture (resource 1000): the product name and version on a
    /// background of its own, the transparent colour (255, 0, 255) around its rounded corners.
    [[nodiscard]] static wxBitmap MakeSplashBitmap(const wxString& version);
    /// The program's window icon (resource 106) at size pixels square.
    [[nodiscard]] static wxBitmap MakeProgramIcon(int size);
};

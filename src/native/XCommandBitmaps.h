#pragma once

#include <wx/bitmap.h>

#include <string_view>

/// The images of commands as menus and toolbars show them, by the icon registered for the command
/// number (CommandIcons): a bitmap resource of that identifier, else the desktop theme's icon of
/// a command with a standard meaning, else the program's own pictogram (CommandPictograms).
/// Each image is made once per size. User-interface thread only.
class XCommandBitmaps
{
public:
    XCommandBitmaps() = delete;

    /// The image of the command number's icon, side pixels square; not OK when the command has
    /// no icon or the icon no picture.
    [[nodiscard]] static wxBitmap Get(int number, int side = 16);
    /// The program's own image of the icon identifier, side pixels square: its bitmap resource,
    /// else its pictogram; not OK when it has neither or the resource is damaged.
    [[nodiscard]] static wxBitmap GetResource(int identifier, int side = 16);
    /// The desktop theme's icon of that name, side pixels square, else the program's own image
    /// of the icon identifier (GetResource). Not cached.
    [[nodiscard]] static wxBitmap FromTheme(std::string_view name, int identifier, int side);
};

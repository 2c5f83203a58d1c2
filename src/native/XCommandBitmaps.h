#pragma once

#include <wx/bitmap.h>

class wxMenuItem;

/// The images of commands as menus and toolbars show them: the bitmap resource registered for
/// the command number (CommandIcons), decoded once per resource. User-interface thread only.
class XCommandBitmaps
{
public:
    XCommandBitmaps() = delete;

    /// The image of the command number's icon: its bitmap resource, else the toolkit's picture
    /// of the icon's role, else a tile of our own with the command's initials. Not OK when the
    /// command has no icon.
    [[nodiscard]] static wxBitmap Get(int number);
    /// The bitmap resource with that identifier; not OK when missing or damaged.
    [[nodiscard]] static wxBitmap GetResource(int identifier);
};

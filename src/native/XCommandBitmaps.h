#pragma once

#include <wx/bitmap.h>

class wxMenuItem;

/// The images of commands as menus and toolbars show them: the bitmap resource registered for
/// the command number (CommandIcons), decoded once per resource. User-interface thread only.
class XCommandBitmaps
{
public:
    XCommandBitmaps() = delete;

    /// The image of the command number; not OK when it has none or its resource is missing or
    /// damaged.
    [[nodiscard]] static wxBitmap Get(int number);
    /// The bitmap resource with that identifier; not OK when missing or damaged.
    [[nodiscard]] static wxBitmap GetResource(int identifier);
};

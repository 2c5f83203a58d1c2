#pragma once

/// Which icon resource shows each command number, in menus and toolbars alike: one image per
/// command. Commands and menu entries register their icons as they are made (also during static
/// initialisation); the native menus and toolbars read them. User-interface thread only.
class CommandIcons
{
public:
    CommandIcons() = delete;

    /// icon becomes the image of number; a later registration replaces an earlier one.
    static void Set(int number, int icon);
    /// The icon resource of number; -1 when none was registered.
    [[nodiscard]] static int Find(int number);
};

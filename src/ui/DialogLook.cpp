/*
 * Keeps one process-wide function pointer, null at first, through which notice windows are styled;
 * whoever replaces it can put the returned one back later.
 */
#include "ui/DialogLook.h"

#include <utility>

namespace
{
DialogLook& Installed()
{
    static DialogLook look = nullptr;
    return look;
}
} // namespace

DialogLook InstallDialogLook(DialogLook look)
{
    return std::exchange(Installed(), look);
}

void ApplyNoticeLook(QBaseWindow& window, int boldControl, int pictureControl,
                     int bitmapResource)
{
    if (DialogLook look = Installed())
        look(window, boldControl, pictureControl, bitmapResource);
}

/*
 * Holds one process-wide pixel height; a negative value is stored as 0.
 */
#include "ui/DesktopText.h"

namespace
{
int s_desktopTextHeight = 0;
} // namespace

void SetDesktopTextHeight(int pixels)
{
    s_desktopTextHeight = pixels > 0 ? pixels : 0;
}

int GetDesktopTextHeight()
{
    return s_desktopTextHeight;
}

#pragma once

#include "base/NString.h"

/// What a toolbar button shows and sends: the command number, the caption (also its tooltip)
/// and the icon resource the toolbar registers for the command.
class ToolBarButton
{
public:
    ToolBarButton(int number, const NBaseString& caption, int image)
        : number(number), caption(caption), image(image)
    {
    }

    int number;
    NString caption;
    int image;
};

/*
 * Defines a box's four whole numbers, each from 0 to 2147483647, and hands out one shared constant
 * instance.
 */
#include "msrun/SelectionBoxParam.h"

SelectionBoxParam::SelectionBoxParam()
{
    SetName(NStr("box"));
    AddInt(NStr("left"), 0, 0, 2147483647);
    AddInt(NStr("top"), 0, 0, 2147483647);
    AddInt(NStr("width"), 0, 0, 2147483647);
    AddInt(NStr("height"), 0, 0, 2147483647);
}

const SelectionBoxParam& GetSelectionBoxParam()
{
    static const SelectionBoxParam instance;
    return instance;
}

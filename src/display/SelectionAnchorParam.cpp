/*
 * Defines the parameter list "anchor" and shares one constant instance, a local static that C++
 * initialises once even with concurrent first calls.
 */
#include "display/SelectionAnchorParam.h"

#include <climits>

SelectionAnchorParam::SelectionAnchorParam()
{
    SetName(NStr("anchor"));
    AddInt(NStr("x"), -32000, INT_MIN, INT_MAX);
    AddInt(NStr("y"), -32000, INT_MIN, INT_MAX);
}

const SelectionAnchorParam& GetSelectionAnchorParam()
{
    static const SelectionAnchorParam instance;
    return instance;
}

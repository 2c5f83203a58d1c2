#pragma once

#include "command/NParameterList.h"

/// The anchor of a selection box as the list "anchor": "x" and "y" in image pixels, -32000 for
/// none.
class SelectionAnchorParam : public NParameterList::Def
{
public:
    SelectionAnchorParam();
};

/// The shared definition, built on first use.
[[nodiscard]] const SelectionAnchorParam& GetSelectionAnchorParam();

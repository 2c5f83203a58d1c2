#pragma once

#include "command/NParameterList.h"

/// The selection box of an MS-Run as the list "box": "left", "top", "width", "height", whole
/// pixels from 0.
class SelectionBoxParam : public NParameterList::Def
{
public:
    SelectionBoxParam();
};

/// The shared definition, built on first use.
[[nodiscard]] const SelectionBoxParam& GetSelectionBoxParam();

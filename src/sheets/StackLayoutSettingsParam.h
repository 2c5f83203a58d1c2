#pragma once

#include "command/NParameterList.h"

class NBaseString;

/// "Number Columns" and "Number Rows" (integers, default 1, -1 to 100) of the layout commands of
/// sheets and stacks. Built on first use, kept for the program's life.
class StackLayoutSettingsParam : public NParameterList::Def
{
public:
    StackLayoutSettingsParam();
    [[nodiscard]] static const StackLayoutSettingsParam& Instance();

    /// The counts from the running script, else from the two-field parameter dialog ("Number of
    /// Columns:", "Number of Rows:") prefilled with columns and rows. True with the new counts
    /// (stored and recorded for the history); false on Cancel, on a text that is not a decimal
    /// integer (without a message) or on a failed script read, the counts unchanged.
    static bool Ask(const NBaseString& title, const NBaseString& message, int& columns, int& rows);
};

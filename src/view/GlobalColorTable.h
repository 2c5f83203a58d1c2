#pragma once

#include "base/QColor.h"

/// The program's colour table: drawing code passes colour numbers, looked up here at each call,
/// so a changed entry affects all later drawing. The application fills it at start-up.
/// User-interface thread only.
class GlobalColorTable
{
public:
    /// Numbers the view framework uses itself.
    static constexpr int kDefaultBackground = 1;
    static constexpr int kPaneBackground = 12;

    /// The entry; black (0, 0, 0, 0) for a number never set or below 0.
    [[nodiscard]] static QColor Get(int number);
    /// Sets the entry, growing the table; a number below 0 is ignored.
    static void Set(int number, const QColor& color);
};

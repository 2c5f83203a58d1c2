#pragma once

#include "base/NDynamicArray.h"
#include "base/NModificationNotifier.h"

#include <cstdint>

class BaseSpot;
class Gel;
class Sheet;

/// What the panes read of the match table of their sheet: the matches, the peaks of a match in
/// one MS-Run and the match of a peak, with a modification stamp that grows at each change and a
/// notifier; and the selection of a clicked peak with its match. User-interface thread only.
class PaneMatchTable
{
public:
    virtual ~PaneMatchTable() = default;

    [[nodiscard]] virtual int GetMatchCount() const = 0;
    /// The matches the table itself holds (the first ones).
    [[nodiscard]] virtual int GetOwnMatchCount() const = 0;
    [[nodiscard]] virtual std::uint64_t GetModificationStamp() const = 0;
    [[nodiscard]] virtual NModificationNotifier::Object& GetNotifier() = 0;
    /// Replaces out by the peaks of match in gel.
    virtual void GetMatchesInGel(int match, const Gel& gel, NDynamicArray<BaseSpot*>& out) = 0;
    /// The index of the match that holds the peak, or -1.
    [[nodiscard]] virtual int GetMatchIndex(const BaseSpot& spot) = 0;
    /// A peak clicked in a pane of sheet: selects (or unselects) it in every pane of the sheet,
    /// or every peak of its match when it is matched.
    virtual void SelectPeakWithMatches(Sheet& sheet, BaseSpot& peak, bool select) = 0;
};

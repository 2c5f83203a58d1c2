#pragma once

#include "base/NString.h"

#include <cstdint>

/// The arithmetic of the contrast window: the bending track bar, the handle fractions and
/// positions, the colour ramp between the handles, the colour strip's columns and the
/// percent fields. Degenerate ranges give defined answers instead of dividing by zero.
namespace ContrastMappingRules
{
/// The track bar's range.
constexpr int kTrackMin = -10;
constexpr int kTrackMax = 10;
/// A handle grabs presses this close; the cursor shows this far outside the handles.
constexpr int kGrabDistance = 6;
/// A handle's slant width, and the handle distance at or below which it is halved.
constexpr int kHandleWidth = 6;
constexpr int kNarrowHandles = 11;

/// Bending of track bar position b: 1 + b / 2.5 above 0, 1 / (1 + |b| / 2.5) below.
[[nodiscard]] double BendingOfTrackBar(int b);
/// The track bar position showing bending x (raised to the least bending first).
[[nodiscard]] int TrackBarOfBending(double x);

/// (value - first) / (last - first) clamped to 0..1; 0 when last is not above first.
[[nodiscard]] double Fraction(std::int32_t value, std::int32_t first, std::int32_t last);
/// The fractions of min and max, the min fraction lowered to the max one when above it.
void HandleFractions(std::int32_t minGray, std::int32_t maxGray, std::int32_t first,
                     std::int32_t last, double& f1, double& f2);
/// left + round((right - left) * f).
[[nodiscard]] int HandlePosition(int left, int right, double f);
/// The fraction of a handle position; 0 on a bar without extent.
[[nodiscard]] double PositionFraction(int left, int right, int x);
/// first + round(f * (last - first)).
[[nodiscard]] std::int32_t ValueOfFraction(double f, std::int32_t first, std::int32_t last);
/// The handles' slant: 6, or half their distance when it is 11 or less.
[[nodiscard]] int HandleWidth(int xmin, int xmax);
/// The colour-table entry of bar column x: 0 left of the min handle, 255 right of the max
/// handle, the ramp between (one colour, entry 0, when the handles are at most 1 pixel apart);
/// 255 minus that when inverted.
[[nodiscard]] int RampEntry(int x, int xmin, int xmax, bool invert);
/// The colour strip: the right edge (exclusive) of colour column c of 256 over width pixels.
[[nodiscard]] int StripColumnEnd(int left, int c, int width);

/// The percent text of value within first..last (0 or 100 when last is not above first, for
/// min and max).
[[nodiscard]] NString PercentText(std::int32_t value, std::int32_t first, std::int32_t last,
                                  bool isMax);
/// The value of percent p within first..last.
[[nodiscard]] std::int32_t ValueOfPercent(double p, std::int32_t first, std::int32_t last);

/// A drag on the range control's bar: a handle near the press follows the pointer, the pair
/// kept ordered; a press between the handles moves both. Positions are bar columns.
class HandleDrag
{
public:
    enum class Grab
    {
        None,
        Min,
        Max,
        Both,
    };

    /// The bar runs from left to right; the handles are at xmin <= xmax.
    HandleDrag(int left, int right, int xmin, int xmax);
    /// What a press at x takes: the nearer handle within 6 pixels (max on a tie), else both
    /// when x lies between them, else nothing.
    Grab Press(int x);
    /// The pointer at x: the handles move; true when either moved.
    bool Move(int x);

    [[nodiscard]] Grab GetGrab() const { return m_grab; }
    [[nodiscard]] int GetMin() const { return m_xmin; }
    [[nodiscard]] int GetMax() const { return m_xmax; }
    /// Where the handle now at the min (max) end comes from: kMoved for one that follows the
    /// pointer, else the handle it stays as (kWasMin, kWasMax), whose value it keeps.
    static constexpr int kMoved = -1;
    static constexpr int kWasMin = 0;
    static constexpr int kWasMax = 1;
    [[nodiscard]] int GetMinOrigin() const;
    [[nodiscard]] int GetMaxOrigin() const;

private:
    int m_left;
    int m_right;
    int m_xmin;
    int m_xmax;
    int m_startMin = 0;
    int m_startMax = 0;
    int m_pressX = 0;
    int m_fixedOrigin = kWasMin; // the handle that stays while one is dragged
    int m_dragged = 0;           // the dragged handle's position
    Grab m_grab = Grab::None;
};
} // namespace ContrastMappingRules

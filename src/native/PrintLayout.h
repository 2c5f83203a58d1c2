#pragma once

#include "base/NBaseString.h"
#include "base/QPoint.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class NString;

/// The page layout of printing, apart from any device: margins, text pages, header and footer
/// texts, the printed size of an image. Sizes are printer pixels.
namespace PrintLayout
{
/// The printer font: this face (drawn as the monospace face) at this many points.
inline constexpr char kFontFace[] = "Courier New";
inline constexpr int kFontPoints = 10;
/// Text lines kept free under the printable area for the footer.
inline constexpr int kFooterLines = 5;
/// A longer text line is broken after this many characters.
inline constexpr int kMaxLineLength = 257;
/// A page of text stops taking lines once it holds this many characters.
inline constexpr int kMaxPageCharacters = 20000;

/// The part of the page drawn on. right and bottom are edges: the last pixel is one before.
struct Area
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    [[nodiscard]] int GetWidth() const { return right - left; }
    [[nodiscard]] int GetHeight() const { return bottom - top; }
    bool operator==(const Area&) const = default;
};

/// Margins in lines of lineHeight on a page of pageSize pixels: left 2, top 3, right 1 and, when
/// the footer is reserved, bottom 5 (else 0).
[[nodiscard]] Area GetPrintableArea(const QPoint& pageSize, int lineHeight, bool reserveFooter);

/// Where the text of a page goes: the printable area less the 4 lines of the header.
[[nodiscard]] Area GetTextBox(const Area& printable, int lineHeight);

/// Whole lines of lineHeight between the box's top and bottom; at least 1.
[[nodiscard]] int GetLinesPerPage(const Area& box, int lineHeight);

/// "Spexia: " + title + "  " (when the title is not empty) + the date as "%A, %d %B %Y", " ",
/// the time as "%H:%M", then "\n" + subtitle when the subtitle is not empty. The time is the
/// local time of seconds since 1970; the first form takes the current time.
void BuildPrintLabel(const NBaseString& title, const NBaseString& subtitle, NString& out);
void BuildPrintLabelAt(const NBaseString& title, const NBaseString& subtitle, std::int64_t seconds,
                       NString& out);

/// "Page: " + page.
[[nodiscard]] std::string GetPageText(int page);

/// One printed page of a text: its lines, without line feeds.
using TextPage = std::vector<std::string>;

/// Cuts a text into pages of at most linesPerPage lines (at least one). A line ends at a line
/// feed (a carriage return before it is dropped) or at the end of the text; a longer line than
/// kMaxLineLength is broken there (not inside a UTF-8 character) and goes on in the next line.
/// A page also ends once it holds kMaxPageCharacters characters or more (line feeds counted).
/// An empty text gives no page.
[[nodiscard]] std::vector<TextPage> PaginateText(const NBaseString& text, int linesPerPage);

/// Width in pixels of one line of text.
using MeasureLine = std::function<int(const std::string& line)>;

/// Lines of a text wrapped at blanks to fit width: line feeds always break; a word wider than
/// width stands alone on its line.
[[nodiscard]] std::vector<std::string> WrapText(const NBaseString& text, int width,
                                                const MeasureLine& measure);

/// Where an image of areaSize screen pixels lands on the page: scaled by the resolution ratios
/// (printer pixels per inch / screen pixels per inch) and, when it reaches the printable width
/// or height, shrunk to fit (never enlarged); its top-left corner is the area's. Returns the
/// printed size, truncated to whole pixels.
[[nodiscard]] QPoint GetPrintedImageSize(const QPoint& areaSize, double ratioX, double ratioY,
                                         const Area& printable);

/// How the user left the range choice of a print dialog.
enum class RangeChoice
{
    All,
    Selection,
    Pages,
};

/// The page range a print dialog hands back: firstPage becomes 1; then a selection makes
/// lastPage 0, chosen pages make them fromPage and toPage, all pages keep lastPage.
void ApplyPageRange(RangeChoice choice, int fromPage, int toPage, int& firstPage, int& lastPage);
} // namespace PrintLayout

/*
 * Computes what goes where on a printed page, without touching a device. GetPrintableArea yields
 * the margins, GetTextBox cuts the header from that area, and GetLinesPerPage turns the rest into
 * the line count that PaginateText takes. The other functions stand alone: they build labels, wrap
 * text by a caller's measure, scale images and settle the page range.
 */
#include "native/PrintLayout.h"

#include "base/NStr.h"
#include "base/NString.h"
#include "base/Vocabulary.h"
#include "platform/SystemServices.h"

#include <algorithm>
#include <ctime>

namespace PrintLayout
{
namespace
{
bool IsContinuationByte(char c)
{
    // UTF-8 bytes after the first of a character have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
} // namespace

// On a page of 5000 x 7000 with lines of 100 and a footer, the area runs from (200, 300) to (4900,
// 6500). GetTextBox then moves the top to 700, which leaves 58 lines.
Area GetPrintableArea(const QPoint& pageSize, int lineHeight, bool reserveFooter)
{
    Area area;
    area.left = 2 * lineHeight;
    area.top = 3 * lineHeight;
    area.right = pageSize.x - lineHeight;
    area.bottom = reserveFooter ? pageSize.y - kFooterLines * lineHeight : pageSize.y;
    return area;
}

Area GetTextBox(const Area& printable, int lineHeight)
{
    Area box = printable;
    box.top += 4 * lineHeight;
    return box;
}

int GetLinesPerPage(const Area& box, int lineHeight)
{
    // Guards the division below.
    if (lineHeight <= 0)
        return 1;
    // A box lower than one line still gives 1, so that paging can go on.
    return std::max(1, box.GetHeight() / lineHeight);
}

void BuildPrintLabel(const NBaseString& title, const NBaseString& subtitle, NString& out)
{
    BuildPrintLabelAt(title, subtitle, std::int64_t(std::time(nullptr)), out);
}

void BuildPrintLabelAt(const NBaseString& title, const NBaseString& subtitle, std::int64_t seconds,
                       NString& out)
{
    NString date;
    NString time;
    FormatTime(seconds, date, "%A, %d %B %Y");
    FormatTime(seconds, time, "%H:%M");
    out.AssignConcat(GetProductNameForFiles(), NStr(": "));
    if (title.GetLength() > 0)
        out.Append(title, NStr("  "));
    out.Append(date, NStr(" "), time);
    if (subtitle.GetLength() > 0)
        out.Append(NStr("\n"), subtitle);
}

std::string GetPageText(int page)
{
    return "Page: " + std::to_string(page);
}

std::vector<TextPage> PaginateText(const NBaseString& text, int linesPerPage)
{
    // With no room for a line the inner loop would never advance, and the outer one would not end.
    linesPerPage = std::max(1, linesPerPage);
    const char* const chars = text.GetText();
    const int length = text.GetLength();
    std::vector<TextPage> pages;
    int position = 0;
    while (position < length)
    {
        TextPage page;
        int pageCharacters = 0;
        // The character limit is tested before a line is added, so the last line may take the page
        // past it.
        while (position < length && int(page.size()) < linesPerPage &&
               pageCharacters < kMaxPageCharacters)
        {
            int end = position;
            // Stops at a line feed, the end of the text or the length limit: 300 characters
            // without a feed become lines of 257 and 43.
            while (end < length && chars[end] != '\n' && end - position < kMaxLineLength)
                ++end;
            // end closes this line and next starts the following one; they differ only when a line
            // feed is skipped. When a long line is cut, stepping back stops at position + 1, so
            // each pass consumes at least one byte.
            int next = end;
            if (end < length && chars[end] == '\n')
                ++next;
            else if (end < length)
            {
                // Broken line: do not cut a UTF-8 character in two.
                while (end > position + 1 && IsContinuationByte(chars[end]))
                    --end;
                next = end;
            }
            int lineEnd = end;
            // A carriage return is dropped only if a line feed was consumed after it; one at the
            // very end of the text stays.
            if (lineEnd > position && chars[lineEnd - 1] == '\r' && next > end)
                --lineEnd;
            page.emplace_back(chars + position, std::size_t(lineEnd - position));
            // The 1 stands for the line end, so empty lines count towards the limit too.
            pageCharacters += lineEnd - position + 1;
            position = next;
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

std::vector<std::string> WrapText(const NBaseString& text, int width, const MeasureLine& measure)
{
    std::vector<std::string> lines;
    const std::string all(text.GetText(), std::size_t(text.GetLength()));
    std::size_t start = 0;
    // Runs once per paragraph, and once for an empty text, which therefore gives one empty line. A
    // final line feed also adds an empty line, unlike in PaginateText.
    while (true)
    {
        const std::size_t feed = all.find('\n', start);
        const std::string paragraph =
            all.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
        std::string line;
        std::size_t wordStart = 0;
        while (wordStart < paragraph.size())
        {
            const std::size_t blank = paragraph.find(' ', wordStart);
            const std::size_t wordEnd = blank == std::string::npos ? paragraph.size() : blank;
            const std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
            const std::string joined = line.empty() ? word : line + " " + word;
            // The first word is taken without measuring; a word that is too wide thus gets its own
            // line instead of leaving an empty one before it.
            if (line.empty() || measure(joined) <= width)
                line = joined;
            else
            {
                lines.push_back(line);
                line = word;
            }
            // Steps over the blank, or ends the loop after the last word.
            wordStart = wordEnd == paragraph.size() ? wordEnd : wordEnd + 1;
        }
        lines.push_back(line);
        if (feed == std::string::npos)
            break;
        start = feed + 1;
    }
    return lines;
}

QPoint GetPrintedImageSize(const QPoint& areaSize, double ratioX, double ratioY,
                           const Area& printable)
{
    const double width = areaSize.x * ratioX;
    const double height = areaSize.y * ratioY;
    // Keeps zero and negative sizes out of the divisions below.
    if (width <= 0 || height <= 0)
        return QPoint(0, 0);
    // 1000 x 500 at ratio 4 is 4000 x 2000. In an area of 2000 x 3000 the width allows a factor of
    // 0.5 and the height 1.5; the smaller wins, and the result is 2000 x 1000.
    const int printableWidth = printable.GetWidth();
    const int printableHeight = printable.GetHeight();
    if (height < printableHeight && width < printableWidth)
        return QPoint(int(width), int(height));
    // Shrunk to fit: the limiting side takes the printable size exactly.
    if (printableWidth / width <= printableHeight / height)
        return QPoint(printableWidth, int(height * printableWidth / width));
    return QPoint(int(width * printableHeight / height), printableHeight);
}

void ApplyPageRange(RangeChoice choice, int fromPage, int toPage, int& firstPage, int& lastPage)
{
    // For all pages lastPage is not written, so the caller must have set it.
    firstPage = 1;
    if (choice == RangeChoice::Selection)
        lastPage = 0;
    else if (choice == RangeChoice::Pages)
    {
        firstPage = fromPage;
        lastPage = toPage;
    }
}
} // namespace PrintLayout

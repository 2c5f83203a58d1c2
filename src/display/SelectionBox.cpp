/*
 * Holds a selection rectangle and an anchor in image coordinates and maps them through the owner
 * pane for hit tests, redrawing and drawing. GetCorners is the centre of this: bounds,
 * containment, handles and outlines all start from its pinned corners, so what is drawn and what
 * is hit agree. For files, Export checks the size and saves what Write produces, while Import goes
 * through ReadFile and Read. The stored box changes only after the whole file has been accepted.
 */
#include "display/SelectionBox.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NHashString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/SystemHelpers.h"
#include "base/NTagName.h"
#include "command/NParameter.h"
#include "command/NParameterList.h"
#include "display/SelectionAnchorParam.h"
#include "display/WarpZoomPane.h"
#include "msrun/SelectionBoxParam.h"
#include "ui/QLoadFileDialog.h"
#include "ui/QSaveFileDialog.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
/// Corners are pinned this far beyond the pane's edge.
constexpr int kPinned = 5;
/// A point box is drawn and hit as the square this far around its point.
constexpr int kPointHalf = 10;
/// The side of a handle less one, and the growth of its hit square.
constexpr int kHandle = 3;
constexpr int kHandleGrowth = 3;
/// A box written to a file is larger than this both ways.
constexpr int kSmallestWritten = 5;

// The edges are inclusive: a top left x of 10 gives 10 to 13, four pixels.
QRect Square(const QPoint& topLeft)
{
    return QRect(topLeft.x, topLeft.y, topLeft.x + kHandle, topLeft.y + kHandle);
}

QRect Grown(const QRect& r)
{
    return QRect(r.left - kHandleGrowth, r.top - kHandleGrowth, r.right + kHandleGrowth,
                 r.bottom + kHandleGrowth);
}

/// The eight handle squares (not grown) in hit-test order: corners TL, TR, BR, BL, then the
/// sides left, right, top, bottom.
struct Handles
{
    QRect squares[8];
    // Each code is a sum of edge bits: 1 top, 2 bottom, 4 left, 8 right. The top right corner is
    // therefore 8 + 1 = 9. The order must match the one in which GetHandles fills the squares.
    static constexpr int kCodes[8] = {5, 9, 10, 6, 4, 8, 1, 2};
};

Handles GetHandles(const SelectionBox::Corners& c)
{
    Handles h;
    // Handles lie just inside the outline. A left edge at 10 gives a square from 11 to 14, and a
    // right edge at 100 gives one from 96 to 99, which is why the far sides subtract 4 and the
    // near ones add 1.
    h.squares[0] = Square(QPoint(c.topLeft.x + 1, c.topLeft.y + 1));
    h.squares[1] = Square(QPoint(c.topRight.x - 4, c.topRight.y + 1));
    h.squares[2] = Square(QPoint(c.bottomRight.x - 4, c.bottomRight.y - 4));
    h.squares[3] = Square(QPoint(c.bottomLeft.x + 1, c.bottomLeft.y - 4));
    h.squares[4] = Square(QPoint((c.topLeft.x + c.bottomLeft.x) / 2 + 1,
                                 (c.topLeft.y + c.bottomLeft.y) / 2 - 2));
    h.squares[5] = Square(QPoint((c.topRight.x + c.bottomRight.x) / 2 - 4,
                                 (c.topRight.y + c.bottomRight.y - 4) / 2));
    h.squares[6] = Square(QPoint((c.topLeft.x + c.topRight.x) / 2 - 2,
                                 (c.topLeft.y + c.topRight.y) / 2 + 1));
    h.squares[7] = Square(QPoint((c.bottomLeft.x + c.bottomRight.x - 4) / 2,
                                 (c.bottomLeft.y + c.bottomRight.y) / 2 - 4));
    return h;
}

/// The edge codes as the box's own edges when the pane shows the axes exchanged.
int TranslateInverted(int code)
{
    // Top exchanges with left and bottom with right. The view's top right, 9, becomes 4 + 2 = 6,
    // the box's bottom left, while 5 and 10 stay as they are.
    int out = 0;
    if ((code & 1) != 0)
        out |= 4;
    if ((code & 2) != 0)
        out |= 8;
    if ((code & 4) != 0)
        out |= 1;
    if ((code & 8) != 0)
        out |= 2;
    return out;
}

std::int64_t Cross(const QPoint& o, const QPoint& a, const QPoint& b)
{
    // Widened before subtracting, so that differences between far-apart view points cannot
    // overflow an int. The sign of the result tells on which side of the line from o through a the
    // point b lies.
    const std::int64_t ox = o.x;
    const std::int64_t oy = o.y;
    return (a.x - ox) * (b.y - oy) - (a.y - oy) * (b.x - ox);
}

/// Reads an integer element of the reader's cursor into 64 bits.
bool ReadValue(NInputXML& reader, const char* name, std::int64_t& out)
{
    int value = 0;
    if (!reader.ReadInt(NTagName(NStr(name)), value, false))
        return false;
    // Held in 64 bits so that Read can add a position and a length before checking the range.
    out = value;
    return true;
}
void ReportTooSmall()
{
    ShowMessage(nullptr, NMessageKind::Error, NStr("Write Box"),
                NStr("An error has occured when writing box\n"), NStr(""), -1);
}
} // namespace

void SelectionBox::Clear()
{
    m_rect = kEmptyRect;
    m_anchor = kUnsetPoint;
}

void SelectionBox::Set(const QRect& rect, const QPoint& anchor)
{
    m_rect = rect;
    m_anchor = anchor;
}

bool SelectionBox::IsProper() const
{
    return !m_rect.IsEmpty() && !IsPoint();
}

bool SelectionBox::IsPoint() const
{
    // Compares the edges only and says nothing about emptiness, so a caller that cares must ask
    // for that as well, as GetCorners does.
    return m_rect.left == m_rect.right && m_rect.top == m_rect.bottom;
}

QRect SelectionBox::GetAnchorHitRect() const
{
    // The empty result lets GetRedrawRect leave the anchor out without a test of its own.
    if (!HasAnchor())
        return kEmptyRect;
    const QPoint p = m_owner.ModelToViewPoint(m_anchor);
    return QRect(p.x - kAnchorHit, p.y - kAnchorHit, p.x + kAnchorHit, p.y + kAnchorHit);
}

bool SelectionBox::IsOnAnchor(const QPoint& point) const
{
    return HasAnchor() && GetAnchorHitRect().Contains(point);
}

QRect SelectionBox::GetDisplayedRange() const
{
    const QPoint size = m_owner.GetSize();
    // The rectangle's edges are inclusive: a pane 200 pixels wide spans 0 to 199.
    return m_owner.ViewToModelRect(QRect(0, 0, size.x - 1, size.y - 1));
}

// Works in the box's own terms first, naming each corner by its image edges, and only at the end
// in view terms. The results are therefore meant for the screen and cannot be mapped back to the
// image, since pinned corners have lost their true distance.
SelectionBox::Corners SelectionBox::GetCorners() const
{
    const QRect& r = m_rect;
    Corners c;
    c.topLeft = m_owner.ModelToViewPoint(QPoint(r.left, r.top));
    c.topRight = m_owner.ModelToViewPoint(QPoint(r.right, r.top));
    c.bottomLeft = m_owner.ModelToViewPoint(QPoint(r.left, r.bottom));
    c.bottomRight = m_owner.ModelToViewPoint(QPoint(r.right, r.bottom));
    if (IsPoint() && !r.IsEmpty())
    {
        // A point shown at (50, 50) gets the corners (40, 40) to (60, 60).
        c.topLeft = QPoint(c.topLeft.x - kPointHalf, c.topLeft.y - kPointHalf);
        c.topRight = QPoint(c.topRight.x + kPointHalf, c.topRight.y - kPointHalf);
        c.bottomLeft = QPoint(c.bottomLeft.x - kPointHalf, c.bottomLeft.y + kPointHalf);
        c.bottomRight = QPoint(c.bottomRight.x + kPointHalf, c.bottomRight.y + kPointHalf);
    }

    const QPoint size = m_owner.GetSize();
    const int width = size.x;
    const int height = size.y;
    const QRect range = GetDisplayedRange();
    const bool inverted = m_owner.IsAxisInverted();
    // Which box edge decides each corner's x and y: on inverted axes x follows the rows.
    const auto pinX = [&](QPoint& p, bool first)
    {
        if (p.x >= 0 && p.x <= width)
            return;
        // The side is decided in image coordinates. With columns 100 to 199 shown in a pane 200
        // wide, a left edge at column 20 goes to -5, and a right edge at column 500 goes to 205. A
        // near edge that is out of view yet not past the range's end must lie before it; a far
        // edge lies before it only if it ends ahead of the range's start.
        const bool before = inverted ? (first ? r.top <= range.bottom : r.bottom < range.top)
                                     : (first ? r.left <= range.right : r.right < range.left);
        p.x = before ? -kPinned : width + kPinned;
    };
    const auto pinY = [&](QPoint& p, bool first)
    {
        if (p.y >= 0 && p.y <= height)
            return;
        const bool before = inverted ? (first ? r.left <= range.right : r.right < range.left)
                                     : (first ? r.top <= range.bottom : r.bottom < range.top);
        p.y = before ? -kPinned : height + kPinned;
    };
    // x of the left corners comes from the left edge (top edge when inverted), and so on.
    pinX(c.topLeft, true);
    // This corner is the image's (left, bottom). Its view x comes from the left edge normally but
    // from the bottom edge on inverted axes, so the flag follows the axis state; the top right
    // corner is the mirror case.
    pinX(c.bottomLeft, !inverted);
    pinX(c.topRight, inverted);
    pinX(c.bottomRight, false);
    pinY(c.topLeft, true);
    pinY(c.topRight, !inverted);
    pinY(c.bottomLeft, inverted);
    pinY(c.bottomRight, false);
    // On inverted axes the image's (right, top) appears at the lower left of the view. The swap
    // comes after the pinning, which still relies on the image naming, and makes each name match
    // its place on screen.
    if (inverted)
        std::swap(c.topRight, c.bottomLeft);
    return c;
}

QRect SelectionBox::GetViewBounds() const
{
    const Corners c = GetCorners();
    QRect v(std::min(c.topLeft.x, c.bottomLeft.x), std::min(c.topLeft.y, c.topRight.y),
            std::max(c.topRight.x, c.bottomRight.x), std::max(c.bottomLeft.y, c.bottomRight.y));
    if (IsProper())
    {
        // Thin boxes grow both ways from the original right edge, which is why it is kept. Left 10
        // and right 11 give a new right of 14 and a new left of 11 - 4 = 7.
        const int right = v.right;
        if (right < v.left + 4)
            v.right = v.left + 4;
        if (right - 4 < v.left)
            v.left = right - 4;
        const int bottom = v.bottom;
        if (bottom < v.top + 4)
            v.bottom = v.top + 4;
        if (bottom - 4 < v.top)
            v.top = bottom - 4;
    }
    return v;
}

QRect SelectionBox::GetRedrawRect() const
{
    // Either part may be missing: the result is the box, the anchor's square, their union, or
    // empty when there is neither.
    QRect r = m_rect.IsEmpty() ? kEmptyRect : GetViewBounds();
    const QRect anchor = GetAnchorHitRect();
    if (r.IsEmpty())
        r = anchor;
    else if (!anchor.IsEmpty())
        r.Unite(anchor);
    // The pens are 2 and 3 pixels wide: their outer half lies beyond the corners.
    if (!r.IsEmpty())
        r.Inset(-2, -2);
    return r;
}

bool SelectionBox::Contains(const QPoint& point) const
{
    if (m_rect.IsEmpty())
        return false;
    const Corners c = GetCorners();
    // The corners are walked as a ring, and the point is inside when it lies on the same side of
    // all four edges, whichever way the ring turns. For a square from (0, 0) to (10, 10), the
    // point (5, 5) gives 50 each time, while (15, 5) gives -50 at the second edge and is refused.
    const QPoint ring[4] = {c.topLeft, c.topRight, c.bottomRight, c.bottomLeft};
    int sign = 0;
    for (int i = 0; i < 4; ++i)
    {
        const std::int64_t cross = Cross(ring[i], ring[(i + 1) % 4], point);
        // A point exactly on an edge's line is not inside. A box collapsed to a line therefore
        // contains nothing.
        if (cross == 0)
            return false;
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return true;
}

bool SelectionBox::IsNearEdge(const QPoint& point, const QPoint& a, const QPoint& b)
{
    const std::int64_t px = point.x;
    const std::int64_t py = point.y;
    // A positive product means that the point sees a and b under less than a right angle, so it
    // lies beyond the ends or too far to the side.
    const std::int64_t dot = (b.x - px) * (a.x - px) + (b.y - py) * (a.y - py);
    if (dot > 0)
        return false;
    const std::int64_t dx = std::int64_t(b.x) - a.x;
    const std::int64_t dy = std::int64_t(b.y) - a.y;
    const std::int64_t cross = dx * (py - a.y) - dy * (px - a.x);
    // The squares overflow 64 bits for far-away view points.
    const __int128 length = __int128(dx) * dx + __int128(dy) * dy;
    // The distance to the line is |cross| / sqrt(length), so this tests for less than 3 pixels
    // without a root. For the edge (0, 0) to (100, 0), a point at (50, 2) gives 90000 > 40000 and
    // is near; at (50, 3) both sides are 90000 and it is not. An edge of zero length is never
    // near.
    return 9 * length > __int128(cross) * cross;
}

int SelectionBox::HitTest(const QPoint& point) const
{
    // Empty and point boxes have no edges to grab, so they report 0, the same as a miss.
    if (!IsProper())
        return 0;
    const Corners c = GetCorners();
    int code = 0;
    const Handles handles = GetHandles(c);
    // Handles go before edges, and the first hit ends the loop. On a small box, where the grown
    // squares overlap, a corner thus wins over a side.
    for (int i = 0; i < 8 && code == 0; ++i)
        if (Grown(handles.squares[i]).Contains(point))
            code = Handles::kCodes[i];
    if (code == 0)
    {
        if (IsNearEdge(point, c.topLeft, c.topRight))
            code = 1;
        else if (IsNearEdge(point, c.bottomLeft, c.bottomRight))
            code = 2;
        else if (IsNearEdge(point, c.topLeft, c.bottomLeft))
            code = 4;
        else if (IsNearEdge(point, c.topRight, c.bottomRight))
            code = 8;
    }
    // Up to here the code names edges as seen on screen. On inverted axes a hit on the upper edge,
    // 1, becomes 4, the box's left edge.
    if (code != 0 && m_owner.IsAxisInverted())
        code = TranslateInverted(code);
    return code;
}

void SelectionBox::DrawSymbol(QDrawContext& context, const QPoint& center, int size, int cross,
                              bool xorMode) const
{
    const auto circle = [&](int radius)
    {
        return QRect(center.x - radius, center.y - radius, center.x + radius, center.y + radius);
    };
    if (xorMode)
    {
        // One ellipse is enough here: XOR shapes that overlap would cancel each other where they
        // meet. Drawing the same ellipse again erases it.
        context.SetXorPen(kXorColor, 3);
        context.DrawEllipse(circle(size - 1));
        return;
    }
    // The order matters: the thin contrast ring is laid over the wide one, and the shorter
    // contrast cross over the longer one, so both colours stay visible.
    context.SetPen(kBoxColor, 3);
    context.DrawEllipse(circle(size - 1));
    context.SetPen(kContrastColor, 1);
    context.DrawEllipse(circle(size - 2));
    context.SetPen(kBoxColor, 1);
    context.DrawCross(center, cross);
    context.SetPen(kContrastColor, 1);
    context.DrawCross(center, cross / 2);
}

void SelectionBox::Draw(QDrawContext& context, bool xorMode) const
{
    if (!m_rect.IsEmpty())
    {
        if (IsPoint())
        {
            DrawSymbol(context, m_owner.ModelToViewPoint(QPoint(m_rect.left, m_rect.top)), 10, 7,
                       xorMode);
        }
        else if (!m_rect.Intersected(GetDisplayedRange()).IsEmpty())
        {
            const Corners c = GetCorners();
            if (xorMode)
                context.SetXorPen(kXorColor, 2);
            else
                context.SetPen(kBoxColor, 2);
            if (c.topLeft.x == c.bottomRight.x || c.topLeft.y == c.bottomRight.y)
            {
                // A box collapsed on screen is drawn as a single line. Its opposite sides would
                // fall on the same pixels, and in XOR mode the second would erase the first.
                context.DrawLine(c.topLeft, c.bottomRight);
            }
            else
            {
                context.DrawLine(c.topLeft, c.topRight);
                context.DrawLine(c.topRight, c.bottomRight);
                context.DrawLine(c.bottomRight, c.bottomLeft);
                context.DrawLine(c.bottomLeft, c.topLeft);
            }
            if (!xorMode)
            {
                const Handles handles = GetHandles(c);
                for (const QRect& square : handles.squares)
                    context.FillRect(square, kBoxColor);
            }
        }
    }
    // Independent of the box: an anchor is drawn even when the rectangle is empty or out of view.
    if (HasAnchor())
        DrawSymbol(context, m_owner.ModelToViewPoint(m_anchor), 8, 4, xorMode);
}

bool SelectionBox::IsWritable() const
{
    const QPoint size = m_rect.GetSize();
    // Both sides must exceed the limit: 6 by 6 passes, 5 by 100 does not.
    return size.x > kSmallestWritten && size.y > kSmallestWritten;
}

bool SelectionBox::Write(NOutputXML& writer) const
{
    // Tested before anything is written, so a refused box adds nothing to the writer.
    if (!IsWritable())
    {
        ReportTooSmall();
        return false;
    }
    const QPoint size = m_rect.GetSize();
    const std::unique_ptr<NParameterList> box = GetSelectionBoxParam().NewList();
    box->Get(NStr("left"))->SetInt(m_rect.left);
    box->Get(NStr("top"))->SetInt(m_rect.top);
    box->Get(NStr("width"))->SetInt(size.x);
    box->Get(NStr("height"))->SetInt(size.y);
    writer.WriteParameters(*box);
    const std::unique_ptr<NParameterList> anchor = GetSelectionAnchorParam().NewList();
    anchor->Get(NStr("x"))->SetInt(m_anchor.x);
    anchor->Get(NStr("y"))->SetInt(m_anchor.y);
    writer.WriteParameters(*anchor);
    return true;
}

bool SelectionBox::Read(NInputXML& reader, QRect& rect, QPoint& anchor)
{
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!reader.EnterNode(NTagName(NStr("box")), false))
        return false;
    const bool box = ReadValue(reader, "left", left) && ReadValue(reader, "top", top) &&
                     ReadValue(reader, "width", width) && ReadValue(reader, "height", height);
    // Left before the result is examined, so that a missing value does not strand the reader
    // inside the node.
    reader.LeaveNode();
    if (!box)
        return false;
    std::int64_t x = 0;
    std::int64_t y = 0;
    if (!reader.EnterNode(NTagName(NStr("anchor")), false))
        return false;
    const bool read = ReadValue(reader, "x", x) && ReadValue(reader, "y", y);
    reader.LeaveNode();
    if (!read)
        return false;
    const auto inRange = [](std::int64_t v) { return v >= 0 && v <= INT_MAX; };
    if (!inRange(left) || !inRange(top) || !inRange(width) || !inRange(height))
        return false;
    // Edges are inclusive: left 10 and width 20 give right 29. The sum is done in 64 bits, so a
    // result beyond INT_MAX is seen and refused instead of wrapping.
    const std::int64_t right = left + width - 1;
    const std::int64_t bottom = top + height - 1;
    if (right > INT_MAX || bottom > INT_MAX)
        return false;
    // Both coordinates must carry the marker to mean no anchor; the marker in only one of them
    // fails the range test, being negative.
    const bool noAnchor = x == kNoAnchor && y == kNoAnchor;
    if (!noAnchor && (!inRange(x) || !inRange(y)))
        return false;
    // The outputs are written only here, after the last check, so a failed read leaves the
    // caller's values alone.
    rect = QRect(int(left), int(top), int(right), int(bottom));
    anchor = QPoint(int(x), int(y));
    return true;
}

bool SelectionBox::ReadFile(const NFilePath& path, QRect& rect, QPoint& anchor)
{
    NString why;
    return ReadFile(path, rect, anchor, why);
}

bool SelectionBox::ReadFile(const NFilePath& path, QRect& rect, QPoint& anchor, NString& why)
{
    int error = 0;
    // Opened once only to learn the system's reason for a failure; the XML reader then opens the
    // path itself. Every failure below also fills why before returning false.
    const int descriptor = OpenExistingFile(path, O_RDONLY, error);
    if (descriptor < 0)
    {
        char buffer[256];
        why = DescribeOpenError(error, buffer, sizeof buffer);
        return false;
    }
    (void)close(descriptor);
    // Any root first, so that another kind of document is told as such.
    NInputXML reader;
    if (!reader.Open(path, NTagName(), false, false))
    {
        why = "The file is not an XML document: it may be damaged.";
        return false;
    }
    NString root;
    (void)reader.GetNode().GetName(root);
    if (!NHashString(root).IsEqual(NTagName(NStr(kRoot)).GetKey()))
    {
        why = NString(NStr("The file holds a '"), root, NStr("' document, not a crop area."));
        return false;
    }
    if (!Read(reader, rect, anchor))
    {
        why = "The crop area of the file is incomplete or out of range.";
        return false;
    }
    return true;
}

bool SelectionBox::Export(const NBaseString& prompt, const NBaseString& defaultName) const
{
    // A file holding the root alone would never import: refused before the dialog.
    if (!IsWritable())
    {
        ReportTooSmall();
        return false;
    }
    QSaveFileDialog dialog(prompt, defaultName, nullptr, kFileType, true);
    if (!dialog.Run())
        return false;
    NOutputXML writer{NTagName(NStr(kRoot))};
    // Write repeats the size test, so its result still has to be heeded before saving.
    if (!Write(writer))
        return false;
    return writer.Save(dialog.GetPath());
}

bool SelectionBox::Import(const NBaseString& prompt)
{
    QLoadFileDialog dialog(prompt, nullptr, kFileType, 1);
    // A cancelled dialog returns false without a message; a file that cannot be read returns false
    // after one.
    if (!dialog.Run() || dialog.GetPaths().GetCount() == 0)
        return false;
    QRect rect;
    QPoint anchor;
    NString why;
    const NFilePath& path = *dialog.GetPaths()[0];
    if (!ReadFile(path, rect, anchor, why))
    {
        ShowMessage(nullptr, NMessageKind::Error, prompt,
                    NString(NStr("An error has occured when reading the file\n"), path.GetString()),
                    why, -1);
        return false;
    }
    // Only the two members change here; this method neither records an undo nor redraws the pane.
    m_rect = rect;
    m_anchor = anchor;
    return true;
}

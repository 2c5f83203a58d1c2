#pragma once

#include "base/NString.h"
#include "base/QPoint.h"
#include "base/QRect.h"

#include <cstdint>

class NFilePath;
class NInputXML;
class NOutputXML;
class QDrawContext;
class WarpZoomPane;

/// The selection box of an MS-Run pane (the crop area): a rectangle of image pixels and an
/// optional anchor point, drawn with eight grab handles and kept in crop-area files.
class SelectionBox
{
public:
    /// Half the side of the square around the anchor's view point.
    static constexpr int kAnchorHit = 8;
    /// Colour-table entries: the box, its contrast, and the XOR feedback.
    static constexpr int kBoxColor = 20;
    static constexpr int kContrastColor = 0;
    static constexpr int kXorColor = 11;
    /// The crop-area file: its type (NFileType index) and root element.
    static constexpr int kFileType = 36;
    static constexpr const char* kRoot = "SelectionBox";
    /// The anchor coordinate that means none.
    static constexpr int kNoAnchor = -32000;

    /// The four corners in view coordinates.
    struct Corners
    {
        QPoint topLeft;
        QPoint topRight;
        QPoint bottomLeft;
        QPoint bottomRight;
    };

    /// Empty, no anchor; owner gives the view coordinates.
    explicit SelectionBox(const WarpZoomPane& owner) : m_owner(owner) {}
    /// A copy of other's rectangle and anchor over the same owner.
    SelectionBox(const SelectionBox& other) : m_owner(other.m_owner)
    {
        Set(other.m_rect, other.m_anchor);
    }
    SelectionBox& operator=(const SelectionBox&) = delete;

    void Clear();
    void Set(const QRect& rect, const QPoint& anchor);
    void SetRect(const QRect& rect) { m_rect = rect; }
    void SetAnchor(const QPoint& anchor) { m_anchor = anchor; }
    [[nodiscard]] const QRect& GetRect() const { return m_rect; }
    /// kUnsetPoint when there is none.
    [[nodiscard]] const QPoint& GetAnchor() const { return m_anchor; }
    [[nodiscard]] bool HasAnchor() const { return !(m_anchor == kUnsetPoint); }
    /// Non-empty and not a single pixel.
    [[nodiscard]] bool IsProper() const;
    [[nodiscard]] bool IsPoint() const;
    /// Empty and without anchor.
    [[nodiscard]] bool IsCleared() const { return m_rect.IsEmpty() && !HasAnchor(); }
    [[nodiscard]] bool IsEditing() const { return m_editing; }
    void SetEditing(bool editing) { m_editing = editing; }
    [[nodiscard]] const WarpZoomPane& GetOwner() const { return m_owner; }

    // Geometry in the owner's view.
    /// The square around the anchor's view point; empty without an anchor.
    [[nodiscard]] QRect GetAnchorHitRect() const;
    [[nodiscard]] bool IsOnAnchor(const QPoint& point) const;
    /// Corners outside the pane are pinned 5 pixels beyond its edge; a point box becomes the
    /// 20-pixel square around it.
    [[nodiscard]] Corners GetCorners() const;
    /// The corners' bounds, at least 4 pixels wide and high for a proper box.
    [[nodiscard]] QRect GetViewBounds() const;
    /// What the pane invalidates when the box changes.
    [[nodiscard]] QRect GetRedrawRect() const;
    /// Strictly inside the quadrilateral of the corners.
    [[nodiscard]] bool Contains(const QPoint& point) const;
    /// Within 3 pixels of the segment a-b and between its ends.
    [[nodiscard]] static bool IsNearEdge(const QPoint& point, const QPoint& a, const QPoint& b);
    /// The edge code at point (1 top, 2 bottom, 4 left, 8 right, corners as sums), 0 for none;
    /// proper boxes only.
    [[nodiscard]] int HitTest(const QPoint& point) const;
    /// In XOR feedback (colour 11) or as the pane shows it (colour 20 with handles).
    void Draw(QDrawContext& context, bool xorMode) const;
    void Draw(QDrawContext& context) const { Draw(context, false); }

    // Crop-area files.
    /// Writes the "box" and "anchor" lists; false, nothing written, for a box 5 pixels or less
    /// wide or high.
    [[nodiscard]] bool Write(NOutputXML& writer) const;
    /// The box and anchor under the reader's cursor; false, out unchanged, unless both lists
    /// were read whole with every value in range.
    [[nodiscard]] static bool Read(NInputXML& reader, QRect& rect, QPoint& anchor);
    /// Reads the file; false when it is no crop-area file or does not read whole.
    [[nodiscard]] static bool ReadFile(const NFilePath& path, QRect& rect, QPoint& anchor);
    /// ReadFile, saying why it is false: the system's reason, or what the file holds instead.
    [[nodiscard]] static bool ReadFile(const NFilePath& path, QRect& rect, QPoint& anchor,
                                       NString& why);
    /// Whether the box is larger than 5 pixels both ways, as a file needs.
    [[nodiscard]] bool IsWritable() const;
    /// Asks for a file and saves the box there; false when the box is too small (the "Write
    /// Box" error, before any dialog), the dialog was cancelled or the file was not saved.
    [[nodiscard]] bool Export(const NBaseString& prompt, const NBaseString& defaultName) const;
    /// Asks for a crop-area file and reads it into this box; false, box unchanged, when
    /// cancelled or the file does not read (told, with the reason, under prompt).
    [[nodiscard]] bool Import(const NBaseString& prompt);

private:
    /// The image rectangle the owner's view spans.
    [[nodiscard]] QRect GetDisplayedRange() const;
    void DrawSymbol(QDrawContext& context, const QPoint& center, int size, int cross,
                    bool xorMode) const;

    const WarpZoomPane& m_owner;
    QRect m_rect = kEmptyRect;
    QPoint m_anchor = kUnsetPoint;
    bool m_editing = false;
};

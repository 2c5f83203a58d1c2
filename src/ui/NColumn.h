#pragma once

#include "base/NString.h"
#include "ui/PropertyCatalogue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/// A table column: the catalogue property it shows, its identity texts, its value kind and
/// how it is displayed. A copy takes groupable from the catalogue kind of its property and
/// leaves the caption suffix behind; a move keeps everything.
class NColumn
{
public:
    /// Alignments.
    static constexpr int kLeft = 0;
    static constexpr int kCentre = 1;
    static constexpr int kRight = 2;

    /// Property 0, visible, no texts.
    NColumn();
    /// SetProperty(propertyId, caption, name, visible, identifier).
    NColumn(int propertyId, bool visible, const NBaseString& caption = NStr::Empty(),
            const NBaseString& name = NStr::Empty(), const NBaseString& identifier = NStr::Empty());
    NColumn(const NColumn& other);
    NColumn& operator=(const NColumn& other);
    NColumn(NColumn&& other) noexcept = default;
    NColumn& operator=(NColumn&& other) noexcept = default;
    virtual ~NColumn() = default;

    /// A fresh column of the property: an empty caption or name takes the catalogue's; qualifier,
    /// value list, option bytes, editable and the spare byte cleared; then SetKind of the
    /// catalogue kind.
    void SetProperty(int propertyId, const NBaseString& caption, const NBaseString& name,
                     bool visible, const NBaseString& identifier);
    /// The kind with its alignment, sortable and groupable; a kind outside 0 ... 11 gives left,
    /// neither sortable nor groupable.
    void SetKind(int kind);
    void CopyFrom(const NColumn& other);
    /// Same property, caption and qualifier (exact texts): the identity of a column in lists and
    /// in the table control.
    [[nodiscard]] bool IsSame(const NColumn& other) const;
    /// The header text: caption, then caption suffix.
    [[nodiscard]] NString GetFullCaption() const;
    void SetOptions(const std::array<std::uint8_t, 4>& options) { this->options = options; }

    /// Same stored fields (what the templates keep and compare).
    bool operator==(const NColumn& other) const;

    int propertyId = 0;
    NString qualifier;
    NString name;
    NString caption;
    /// A second identifying text (an MS-Run's file identifier in the analysis tables).
    NString identifier;
    NString captionSuffix;
    int kind = kKindUndefined;
    /// The choices of a combo column; none for other columns.
    std::optional<std::vector<NString>> valueList;
    std::uint8_t spare = 0;
    int alignment = kLeft;
    std::array<std::uint8_t, 4> options{};
    bool editable = false;
    bool sortable = false;
    bool groupable = false;
    bool visible = true;
};

using NColumnArray = std::vector<NColumn>;

/// The last column of list that IsSame as column; -1 when none.
[[nodiscard]] int FindSameColumn(const NColumnArray& list, const NColumn& column);
/// The first column with the property, front to back; null when none.
[[nodiscard]] const NColumn* GetColumnOfProperty(const NColumnArray& list, int propertyId);
/// All columns of the property collapse into one new column (propertyId, the anchor's visible
/// flag, caption) at the anchor's place: the first column of the property, or the first whose
/// caption equals anchorCaption (letter case ignored) when one does. Without any column of the
/// property the new column is appended, visible.
void PlaceColumnOfProperty(int propertyId, const NBaseString& caption, NColumnArray& list,
                           const NBaseString& anchorCaption);

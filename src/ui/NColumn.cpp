/*
 * Builds, copies and compares table columns, and finds or replaces them in column lists. The
 * constructor that takes a property and CopyFrom both go through SetProperty, which resets the
 * column and ends in SetKind, so anything that is to differ from the catalogue has to be set
 * afterwards. FindSameColumn relies on IsSame, which compares fewer fields than operator==.
 */
#include "ui/NColumn.h"

#include <strings.h>

namespace
{
bool EqualIgnoringCase(const NBaseString& a, const NBaseString& b)
{
    // The length test makes this a comparison of whole texts: over the four characters of "Mass"
    // alone, "Mass error" would count as equal.
    return a.GetLength() == b.GetLength() &&
           strncasecmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0;
}
} // namespace

NColumn::NColumn()
{
    // Only the kind is taken from the catalogue; SetProperty would also fill in caption and name.
    SetKind(GetPropertyEntry(0).kind);
}

NColumn::NColumn(int propertyId, bool visible, const NBaseString& caption, const NBaseString& name,
                 const NBaseString& identifier)
{
    SetProperty(propertyId, caption, name, visible, identifier);
}

NColumn::NColumn(const NColumn& other)
{
    CopyFrom(other);
}

NColumn& NColumn::operator=(const NColumn& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void NColumn::SetProperty(int propertyId, const NBaseString& caption, const NBaseString& name,
                          bool visible, const NBaseString& identifier)
{
    valueList.reset();
    this->propertyId = propertyId;
    this->name = name.IsEmpty() ? NString(GetPropertyName(propertyId)) : NString(name);
    this->caption = caption.IsEmpty() ? NString(GetPropertyCaption(propertyId)) : NString(caption);
    qualifier = NString();
    this->identifier = identifier;
    options = {};
    editable = false;
    this->visible = visible;
    spare = 0;
    // Sets alignment, sortable and groupable, which the lines above leave alone. The caption
    // suffix keeps its old value.
    SetKind(GetPropertyEntry(propertyId).kind);
}

void NColumn::SetKind(int kind)
{
    this->kind = kind;
    const bool numeric = kind == kKindFloat || kind == kKindInt;
    alignment = numeric ? kRight : kLeft;
    const bool ordered = kind >= 0 && kind <= kKindCombo && kind != kKindEmpty && kind != kKindView;
    sortable = ordered;
    groupable = ordered;
}

void NColumn::CopyFrom(const NColumn& other)
{
    // SetProperty drops the value list before it is copied, so a self-copy would lose it.
    if (&other == this)
        return;
    // SetProperty first: groupable comes from the catalogue kind, whatever the other's kind.
    SetProperty(other.propertyId, other.caption, other.name, other.visible, other.identifier);
    qualifier = other.qualifier;
    alignment = other.alignment;
    options = other.options;
    editable = other.editable;
    sortable = other.sortable;
    // Assigned directly, since SetKind would overwrite the alignment, sortable and groupable
    // values settled above.
    kind = other.kind;
    spare = other.spare;
    if (other.valueList)
        valueList = other.valueList;
}

bool NColumn::IsSame(const NColumn& other) const
{
    return propertyId == other.propertyId && caption.IsEqual(other.caption) &&
           qualifier.IsEqual(other.qualifier);
}

NString NColumn::GetFullCaption() const
{
    return NString(caption, captionSuffix);
}

// Kind, alignment, options, value list, caption suffix and the editable, sortable and groupable
// flags do not take part, so equal columns can still display differently.
bool NColumn::operator==(const NColumn& other) const
{
    return propertyId == other.propertyId && caption.IsEqual(other.caption) &&
           name.IsEqual(other.name) && qualifier.IsEqual(other.qualifier) &&
           identifier.IsEqual(other.identifier) && visible == other.visible;
}

int FindSameColumn(const NColumnArray& list, const NColumn& column)
{
    for (int i = int(list.size()) - 1; i >= 0; --i)
        if (list[std::size_t(i)].IsSame(column))
            return i;
    return -1;
}

const NColumn* GetColumnOfProperty(const NColumnArray& list, int propertyId)
{
    for (const NColumn& column : list)
        if (column.propertyId == propertyId)
            return &column;
    return nullptr;
}

void PlaceColumnOfProperty(int propertyId, const NBaseString& caption, NColumnArray& list,
                           const NBaseString& anchorCaption)
{
    int anchor = -1;
    for (int i = 0; i < int(list.size()); ++i)
    {
        const NColumn& column = list[std::size_t(i)];
        if (column.propertyId != propertyId)
            continue;
        // The first column of the property is the fallback; the search goes on because a later one
        // may match anchorCaption.
        if (anchor < 0)
            anchor = i;
        if (!anchorCaption.IsEmpty() && EqualIgnoringCase(column.caption, anchorCaption))
        {
            anchor = i;
            break;
        }
    }
    if (anchor < 0)
    {
        list.emplace_back(propertyId, true, caption);
        return;
    }
    // For properties 5, 7, 5, 9 with propertyId 5 and the anchor at index 2, the result is 7, new
    // 5, 9: index 0 is dropped and the others keep their order.
    NColumnArray placed;
    placed.reserve(list.size());
    for (int i = 0; i < int(list.size()); ++i)
    {
        NColumn& column = list[std::size_t(i)];
        if (i == anchor)
            placed.emplace_back(propertyId, column.visible, caption);
        else if (column.propertyId != propertyId)
            placed.push_back(column); // kept as a copy
    }
    list = std::move(placed);
}

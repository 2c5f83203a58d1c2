#pragma once

#include "base/NStr.h"

class NStringArray;

/// One property of the catalogue that every table column names: its header caption, its
/// internal name (null: the caption) and its value kind.
struct PropertyEntry
{
    const char* caption;
    const char* name;
    int kind;
};

/// The value kinds of the properties and columns.
enum PropertyKind : int
{
    kKindString = 0,
    kKindFloat = 1,
    kKindInt = 2,
    kKindBoolean = 3,
    kKindDate = 6,
    kKindEmpty = 7,
    kKindFileName = 8,
    kKindView = 9,
    kKindBoolWithDefault = 10,
    kKindCombo = 11,
    kKindUndefined = 12,
};

/// Ids 0 ... kPropertyCount - 1.
constexpr int kPropertyCount = 115;
/// The property of free text columns, of annotation-category and MS-Run description columns,
/// and of every name that names no property.
constexpr int kLabelProperty = 29;
/// The property of the peak-set columns.
constexpr int kSpotsSetProperty = 95;
/// The blank filler column.
constexpr int kEmptyColumnProperty = 114;

/// The entry of id; an id outside the catalogue gives entry 0 ("Property not available").
[[nodiscard]] const PropertyEntry& GetPropertyEntry(int id);
[[nodiscard]] NStr GetPropertyCaption(int id);
/// The name, or the caption when the entry has no name of its own.
[[nodiscard]] NStr GetPropertyName(int id);
/// The first id whose name equals name, letter case ignored; kLabelProperty when none does.
[[nodiscard]] int FindPropertyByName(const NBaseString& name);
/// The kind's name as files write it; empty for kind 7 and for a kind outside 0 ... 12.
[[nodiscard]] NStr GetPropertyKindName(int kind);
/// The catalogue kind of id is Float or Int.
[[nodiscard]] bool IsNumericProperty(int id);
/// Adds every caption, ids 114 down to 0, that the list does not hold yet (letter case ignored).
void GetPropertyCaptions(NStringArray& list);

#pragma once

#include "base/NString.h"

#include <vector>

/// A table column as the report templates keep it: property id, caption, name, unit, identifier
/// text and visible flag. The report tables own its use.
struct NColumn
{
    /// The "Label" property: what a name that names no property gives.
    static constexpr int kLabelProperty = 29;

    bool operator==(const NColumn& other) const
    {
        return propertyId == other.propertyId && caption.IsEqual(other.caption) &&
               name.IsEqual(other.name) && unit.IsEqual(other.unit) &&
               identifier.IsEqual(other.identifier) && visible == other.visible;
    }

    int propertyId = 0;
    NString caption;
    NString name;
    NString unit;
    NString identifier;
    bool visible = true;
};

using NColumnArray = std::vector<NColumn>;

/// The property id of a property name, as the report tables' property catalogue finds it.
using PropertyLookup = int (*)(const NBaseString& name);
/// The installed catalogue's id of name; kLabelProperty when none is installed or it finds none.
[[nodiscard]] int FindPropertyByName(const NBaseString& name);
/// Installs lookup (null for none) and answers the one it replaces. The lookup answers -1 for a
/// name that names no property.
PropertyLookup InstallPropertyLookup(PropertyLookup lookup);

/// The default column sets of the report tables, which the report subsystem installs.
class ReportColumnDefaults
{
public:
    ReportColumnDefaults() = default;
    ReportColumnDefaults(const ReportColumnDefaults&) = delete;
    ReportColumnDefaults& operator=(const ReportColumnDefaults&) = delete;
    virtual ~ReportColumnDefaults() = default;

    /// The default set of a report type (0 to 5 or 7); name matters only for type 1.
    virtual void GetDefaultColumns(int type, const NBaseString& name, NColumnArray& out) = 0;

    /// The installed sets; null before the report tables install theirs.
    [[nodiscard]] static ReportColumnDefaults* Get();
    /// Installs defaults (null for none) and answers the one it replaces; not owned.
    static ReportColumnDefaults* Install(ReportColumnDefaults* defaults);
};

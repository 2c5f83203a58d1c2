#pragma once

#include "base/NString.h"
#include "ui/NColumn.h"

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
    /// Brings the columns that depend on the current sheet's data (peak sets, categories,
    /// descriptions) up to date in a template of the type; nothing here.
    virtual void SyncDataColumns(int type, NColumnArray& columns);

    /// The installed sets; null before the report tables install theirs.
    [[nodiscard]] static ReportColumnDefaults* Get();
    /// Installs defaults (null for none) and answers the one it replaces; not owned.
    static ReportColumnDefaults* Install(ReportColumnDefaults* defaults);
};

#pragma once

/// Where an import reports how far it is; implemented by whoever runs the import.
class ImportProgress
{
public:
    virtual ~ImportProgress() = default;
    /// fraction 0 to 1 of the whole parse; false once the user asked to stop.
    virtual bool ReportProgress(double fraction) = 0;
    /// fraction 0 to 1 of the whole image building, or -1 when an image failed; false once the
    /// user asked to stop.
    virtual bool ReportBuildProgress(double fraction) = 0;
};

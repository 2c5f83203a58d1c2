#pragma once

#include "ui/QDialog.h"

class NBaseString;

/// Asks where a project taken from an archive goes (resource 10121): a new location or the paths
/// it was archived from, that choice naming the folder it restores into. Neither is chosen when
/// it opens; "Restore" without a choice means a new location. User-interface thread only.
class RestoreDialog : public QDialog
{
public:
    static constexpr int kResourceId = 10121;
    static constexpr int kNewLocationId = 1600;
    static constexpr int kOriginalPathsId = 1601;

    /// originalFolder (none when empty) goes below the choice of the original paths, on lines of
    /// its own; the dialog grows by them.
    explicit RestoreDialog(const NBaseString& originalFolder);
    ~RestoreDialog() override;

    /// True unless "Restore project using the original file paths?" is chosen.
    [[nodiscard]] bool IsNewLocation() const;
};

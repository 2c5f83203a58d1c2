#pragma once

#include "command/CommandHost.h"

/// The MS-Run half of the command library's host, answered from the MS-Runs themselves: their
/// undo lists, their file identities and the open MS-Run of an identity. The application's
/// host derives from it.
class MSRunCommandHost : public CommandHost
{
public:
    [[nodiscard]] NUndoList& GetGelUndoList(Gel& gel) override;
    [[nodiscard]] NAction::GelIdentity GetGelIdentity(Gel& gel) override;
    /// The MS-Run recorded in the identity's registry entry, when the entry is an MS-Run's.
    [[nodiscard]] Gel* GetOpenGel(const NAction::GelIdentity& identity) override;
};

#pragma once

#include "native/XWindowPeer.h"
#include "ui/QDialogPeer.h"

/// The native window of a dialog: a wxDialog with the same client panel, binding and routing
/// as a window's frame, and the dialog's default push button (the first default push button of
/// its resource until the dialog names another). It is shown without a modal run of its own:
/// QDialog::RunModal runs the loop. User-interface thread only.
class XDialogPeer : public XWindowPeer, public QDialogPeer
{
public:
    /// A hidden dialog for dialog, owned by owner (null: none), built from its resource (null:
    /// an empty dialog).
    XDialogPeer(QBaseWindow& dialog, wxWindow* owner, const DialogTemplate* resource);

    [[nodiscard]] int GetDefaultButtonId() override;
    void SetDefaultButtonId(int identifier) override;
};

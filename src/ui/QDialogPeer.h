#pragma once

/// What a dialog asks of its native window beyond QWindowPeer: the native dialog peer
/// implements both.
class QDialogPeer
{
public:
    virtual ~QDialogPeer() = default;
    /// The identifier of the dialog's default push button; -1 when it has none.
    [[nodiscard]] virtual int GetDefaultButtonId() = 0;
    /// The push button with that identifier becomes the default one.
    virtual void SetDefaultButtonId(int identifier) = 0;
};

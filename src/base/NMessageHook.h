#pragma once

#include "base/MessageBox.h"
#include "base/NTaskDialogPresenter.h"

/// Transitional: a task dialog presenter that takes each box as one notice call. Kept only until
/// its last users show exceptions with NException::Show and record boxes with a presenter of their
/// own; new code uses ShowMessage and NTaskDialogPresenter.
class NMessageHook : public NTaskDialogPresenter
{
public:
    using Kind = NMessageKind;

    /// key: 0 when the box offered a check box, else -1 (the key's number is not passed on).
    virtual void ShowMessage(Kind kind, const NBaseString& title, const NBaseString& text,
                             const NBaseString& detail, int key) = 0;

    /// Answers the first button, never ticking the check box.
    int RunTaskDialog(const Dialog& dialog) final;

    /// Installs hook as the presenter; answers the presenter it replaces when that is a hook too.
    static NMessageHook* Install(NMessageHook* hook);
    /// ShowMessage without a parent window.
    static void Show(Kind kind, const NBaseString& title, const NBaseString& text,
                     const NBaseString& detail, int key);
};

#pragma once

#include "base/NTaskDialogPresenter.h"

/// Message and question boxes as XTaskDialog: each runs inside a modal scope
/// (ModalPopUpContext) with the arrow cursor showing, over its parent's native window or the
/// main frame. Boxes asked for off the user-interface thread are answered as without a display:
/// written to the standard error stream, default button taken.
class XTaskDialogPresenter : public NTaskDialogPresenter
{
public:
    int RunTaskDialog(const Dialog& dialog) override;
};

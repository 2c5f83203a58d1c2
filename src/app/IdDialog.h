#pragma once

#include "app/IdParam.h"

/// The identifier dialog on the one-value parameter template (resource 4000): the message on
/// top, one edit labelled "ID :" starting empty, OK and Cancel; OK is refused while the
/// validator refuses the text.
class IdDialogPresenter : public IdParam::Presenter
{
public:
    bool RunIdDialog(const NBaseString& title, const NBaseString& message,
                     IdParam::Validator validate, NString& text) override;
};

/// Installs the program's identifier dialog (once) as IdParam's presenter.
void InstallIdDialog();

#pragma once

#include "ui/QControlPeer.h"

class QDrawContext;

/// Draws a button itself; false lets the toolkit draw it as usual.
using ButtonDrawCallback = bool (*)(QControl* control, QDrawContext* context);

/// The native side of a text button: push button, check box or radio button.
class QButtonPeer : public QControlPeer
{
public:
    /// Clicks the button as the user would: the control hears of it as of a real click.
    virtual void Press() = 0;
    /// The check state; false for a push button.
    [[nodiscard]] virtual bool IsChecked() = 0;
    /// Sets the check state without telling the control; nothing for a push button.
    virtual void SetChecked(bool checked) = 0;
    /// The button's painting offers itself to callback first; null: the toolkit draws it.
    virtual void SetDrawCallback(ButtonDrawCallback callback) = 0;
};

#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QButtonPeer.h"

#include <wx/event.h>

/// The peer base of the text buttons (push buttons, check boxes, radio buttons): a native wx
/// button, or, once a draw callback is set, a button of our own that offers each painting to
/// the callback first and else draws itself with the platform's renderer. Clicks of the user
/// and Press reach OnClicked through the button's command event.
class XToolTipButton : public XWidgetPeer<QButtonPeer, wxWindow>
{
public:
    enum class Style
    {
        Push,
        Check,
        Radio,
    };

    ~XToolTipButton() override;

    /// Checks a radio button or toggles a check box as a click would, then sends the button's
    /// command event through it, so that OnClicked runs as for the user's click.
    void Press() override;
    [[nodiscard]] bool IsChecked() override;
    void SetChecked(bool checked) override;
    /// A callback turns the button into one of our own drawing, for good.
    void SetDrawCallback(ButtonDrawCallback callback) override;
    /// A check box or radio button made too narrow for its new text widens before its window
    /// shows (FitLabelWidth).
    void SetText(const NBaseString& text) override;

    /// The tip shown while the pointer rests on the button; empty: none.
    void SetToolTip(const NBaseString& text);

    /// The button is of our own drawing.
    [[nodiscard]] bool IsOwnerDrawn() const { return m_drawn != nullptr; }

protected:
    /// Follows window, a wxButton, wxCheckBox or wxRadioButton after style.
    XToolTipButton(wxWindow* window, Style style);

    /// The user clicked the button (a check box or radio button has its new state already).
    virtual void OnClicked() = 0;
    /// The native button's own check state (not called once the button is owner-drawn).
    virtual void SetNativeChecked(bool checked);

private:
    class DrawnButton;
    friend class DrawnButton;

    void BindClicks(wxWindow* window);
    void OnCommand(wxCommandEvent& event);
    [[nodiscard]] wxEventType CommandType() const;

    Style m_style;
    ButtonDrawCallback m_drawCallback = nullptr;
    DrawnButton* m_drawn = nullptr; // the window when owner-drawn; null otherwise
};

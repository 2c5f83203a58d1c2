#pragma once

#include <functional>

class NBaseString;
class NString;
class QDialog;

/// Asks for a multi-line text under message on dialog resource 5400 (at least 300 × 200 pixels,
/// the edit field following every side). accept, when given, runs on "OK" and keeps the dialog
/// open with the typed text when it answers false. True with the edit field's text in text;
/// false on "Cancel", text unchanged. A presenter installed for tests answers instead.
bool AskDescriptionText(const NBaseString& title, const NBaseString& message, NString& text,
                        const std::function<bool(QDialog& dialog)>& accept);

/// Answers AskDescriptionText in place of the dialog (tests, scripted runs).
class DescriptionTextPresenter
{
public:
    virtual ~DescriptionTextPresenter() = default;
    /// accept runs on the dialog's stand-in for each text the presenter would accept.
    virtual bool AskDescriptionText(const NBaseString& title, const NBaseString& message,
                                    NString& text,
                                    const std::function<bool(QDialog& dialog)>& accept) = 0;
    /// Null: the real dialog. Answers the one it replaces; not owned.
    static DescriptionTextPresenter* Install(DescriptionTextPresenter* presenter);
};

/// The multi-line edit of the description dialog.
constexpr int kDescriptionTextId = 1300;

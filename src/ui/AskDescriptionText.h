#pragma once

#include <functional>

class NBaseString;
class NString;

/// The check of the typed text on "OK"; false keeps the dialog open with that text.
using DescriptionCheck = std::function<bool(const NBaseString& typed)>;

/// Asks for a multi-line text under message on dialog resource 5400 (at least 300 × 200 pixels,
/// the edit field following every side). accept, when given, judges the edit field's text on
/// "OK". True with that text in text; false on "Cancel", text unchanged. A presenter installed
/// for tests answers instead.
bool AskDescriptionText(const NBaseString& title, const NBaseString& message, NString& text,
                        const DescriptionCheck& accept);

/// Answers AskDescriptionText in place of the dialog (tests, scripted runs).
class DescriptionTextPresenter
{
public:
    virtual ~DescriptionTextPresenter() = default;
    /// Offers each typed text to accept as the dialog's "OK" would.
    virtual bool AskDescriptionText(const NBaseString& title, const NBaseString& message,
                                    NString& text, const DescriptionCheck& accept) = 0;
    /// Null: the real dialog. Answers the one it replaces; not owned.
    static DescriptionTextPresenter* Install(DescriptionTextPresenter* presenter);
};

/// The multi-line edit of the description dialog.
constexpr int kDescriptionTextId = 1300;

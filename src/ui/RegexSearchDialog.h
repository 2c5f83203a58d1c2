#pragma once

class NBaseString;
class NStringArray;
class QDialog;
class RegexSearchField;

/// The dialog that asks for the text of a RegexSearchField: a list-or-type selector (resource
/// 5300) over the texts confirmed before, with the "Regular Expression" check box. The history
/// (at most 10 texts, the most recent first) and the check box's last state live until the
/// program ends. User-interface thread only.
class RegexSearchDialog
{
public:
    static constexpr int kResourceId = 5300;
    static constexpr int kRegexCheckId = 1600;
    static constexpr int kHistorySize = 10;

    /// Asks for the text; on OK the field gets the text and the check box's state (not yet
    /// prepared: the caller runs RegexSearchField::Prepare) and the history takes the text at
    /// its top. False when cancelled, the field unchanged.
    static bool Setup(RegexSearchField& field, const NBaseString& title);
    /// The OK check: with the check box ticked, an empty text or one that does not compile is
    /// refused with a message.
    static bool Check(QDialog& dialog);

    [[nodiscard]] static const NStringArray& GetHistory();
    /// Puts text at the top, without any entry equal to it ignoring case, keeping the 10 newest.
    static void Remember(const NBaseString& text);
    /// Empties the history and clears the remembered check box.
    static void Reset();
};

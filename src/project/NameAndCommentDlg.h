#pragma once

#include "ui/QDialog.h"

#include "base/NString.h"

/// A name and a comment (resource 10063), with the match-set options "Normalize" and
/// "Series" when asked; used when a match set or a class is created. The caller tests the name.
/// User-interface thread only.
class NameAndCommentDlg : public QDialog
{
public:
    static constexpr int kResourceId = 10063;
    static constexpr int kNameId = 1300;
    static constexpr int kCommentId = 1301;
    static constexpr int kNormalizeId = 1600;
    static constexpr int kSeriesId = 1601;

    /// label shows on the message line; the name edit is disabled unless nameEditable.
    NameAndCommentDlg(int resource, const NBaseString& title, const NBaseString& label,
                      const NBaseString& kindWord, bool nameEditable);

    /// Without options. OK: both texts trimmed go back, changed when either differs; true.
    /// Cancel: both emptied; false.
    bool Run(NString& name, NString& comment, bool& changed);
    /// With both options starting from the flags; OK gives their states back, Cancel clears
    /// them too.
    bool RunWithOptions(NString& name, NString& comment, bool& series, bool& normalize,
                        bool& changed);

    [[nodiscard]] const NString& GetKindWord() const { return m_kindWord; }

private:
    bool RunAndTake(NString& name, NString& comment, bool& changed);

    NString m_kindWord;
};

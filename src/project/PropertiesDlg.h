#pragma once

#include "ui/QDialog.h"

#include "base/NString.h"

class NFilePath;
class NPopulation;
class NUserInfo;

/// The properties of a project, a class (resource 10179) or a match set (10191): name, creator,
/// file, its date and comment, for a match set its "Normalize" and "Series" options. It only
/// collects and checks the values; the caller applies them. User-interface thread only.
class PropertiesDlg : public QDialog
{
public:
    static constexpr int kProjectResource = 10179;
    static constexpr int kMatchSetResource = 10191;
    static constexpr int kNameId = 1300;
    static constexpr int kCreatorId = 1301;
    static constexpr int kFileId = 1302;
    static constexpr int kDateId = 1303;
    static constexpr int kCommentId = 1304;
    static constexpr int kNormalizeId = 1600;
    static constexpr int kSeriesId = 1601;

    /// kindWord: "Project", "MatchSet" or "Class"; titles and labels follow it.
    PropertiesDlg(int resource, const NBaseString& kindWord);

    /// The name (when the resource has a name edit), creator and comment; the file with the
    /// caret at its end and its last-write date and time in the user's formats, or "-" twice
    /// when there is no such file.
    void Fill(const NBaseString& name, const NBaseString& comment, const NUserInfo& user,
              const NFilePath& path);
    /// For projects and classes. True when the typed name or comment differs from the old ones;
    /// false on Cancel or when the name rule refuses the name (told). A name that may not be
    /// edited is told and left as it was.
    bool Run(const NBaseString& name, const NBaseString& comment, const NUserInfo& user,
             const NFilePath& path, NString& newName, NString& newComment, bool nameEditable);
    /// For a match set: its name is editable only while no pane shows it; the options are
    /// hidden for a DIGE match set. A changed "Series" counts only when the user confirms it.
    /// True when anything changed.
    bool RunForMatchSet(NPopulation& node, NString& newName, NString& newComment, bool& series,
                        bool& normalize);

private:
    /// Cancel: false. Else the name and the comment as typed go out (the name only when
    /// editable, a changed one told otherwise); false when the rule refuses the name.
    bool TakeNameAndComment(const NBaseString& name, const NBaseString& comment,
                            NString& newName, NString& newComment, bool nameEditable,
                            bool& changed);

    NString m_kindWord;
};

/// Shows PropertiesDlg for NProject::EditProperties while the application runs.
void InstallProjectPropertiesDialog();

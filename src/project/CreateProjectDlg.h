#pragma once

#include "ui/QDialog.h"

#include "base/NFolder.h"
#include "base/NFileType.h"

class NBaseString;
class NFilePath;
class NString;

/// The creation of a project (resource 10073): name, location folder (chosen through "...") and
/// comment. It checks the name and the destination; the caller creates the project.
/// User-interface thread only.
class CreateProjectDlg : public QDialog
{
public:
    static constexpr int kResourceId = 10073;
    static constexpr int kNameId = 1300;
    static constexpr int kLocationId = 1301;
    static constexpr int kCommentId = 1302;
    static constexpr int kBrowseId = 4;
    /// Project files.
    static constexpr NFileType::Type kProjectFileType = 18;

    /// The location starts at folder, or at the projects folder when folder is empty.
    CreateProjectDlg(const NBaseString& title, const NFolder& folder);

    /// RunOnce for a project until the name is new in the workspace (ignoring case); false when
    /// cancelled.
    bool Run(NString& name, NString& comment, NFilePath& path);
    /// Runs until name and destination are acceptable (location/name/name.ext) or the user
    /// cancels (false). Each refusal is told and shows the dialog again with the typing.
    bool RunOnce(const NBaseString& kindWord, NFileType::Type type, NString& name,
                 NString& comment, NFilePath& path);

    /// Whether name holds a character that names of project files never hold.
    [[nodiscard]] static bool HasForbiddenCharacter(const NBaseString& name);

    /// The folder chooser for the location.
    void ChooseFolder();
    [[nodiscard]] const NFolder& GetLocation() const { return m_location; }

private:
    static void OnBrowse(QControlsSupervisor* supervisor, QControl* control);
    void ShowLocation(const NBaseString& text);

    NFolder m_location;
};

/*
 * Holds installation-wide settings, moves them to and from XML as three parameter lists, and
 * derives the default folders. Defaults come from freshly made lists of the schema singletons, so
 * the constructor, ResetToDefaults and Read draw on the same source. The lists are addressed by
 * position, and Write and the two copy helpers must agree on it. InitializeLocations sets the
 * program folder and the file path, so it comes before file access and before the folder getters
 * that fall back on the program folder.
 */
#include "prefs/ApplicationPreferences.h"

#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NFileType.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/Vocabulary.h"
#include "platform/SystemServices.h"
#include "prefs/PreferenceSchemas.h"


namespace
{
constexpr int kWorkspaceFileType = 17;

void CopyUrls(NParameter& list, ApplicationPreferences& preferences)
{
    preferences.varnetUrl = list.GetAt(0)->GetString();
    preferences.homeUrl = list.GetAt(1)->GetString();
    preferences.identificationEngineUrl = list.GetAt(2)->GetString();
}

void CopySupport(NParameter& list, ApplicationPreferences& preferences)
{
    preferences.supportEmail = list.GetAt(0)->GetString();
    preferences.supportAddress = list.GetAt(1)->GetString();
}

} // namespace

ApplicationPreferences::ApplicationPreferences()
{
    ResetToDefaults();
}

// This also resets the height, so a value read earlier would be lost; the file is to be read
// afterwards.
void ApplicationPreferences::InitializeLocations()
{
    peakQuantificationHeight = 0.75f;
    NFilePath folder;
    NFilePath program;
    // The global qualifier picks the free function over the member of the same name. This step
    // comes first because the program folder stands in when there is no application-data folder.
    if (::GetProgramFolder(program))
        m_programFolder = NFolder(program, NString::Empty());
    if (!GetAppDataFolder(GetProductName(), folder))
        folder = m_programFolder;
    SetFilePath(NFilePath(folder, GetPreferenceFileName()));
}

void ApplicationPreferences::SetProgramFolder(const NFilePath& folder)
{
    m_programFolder = NFolder(folder, NString::Empty());
}

void ApplicationPreferences::ResetToDefaults()
{
    // The temporary list lives until the end of the full statement, long enough for the copying.
    CopyUrls(*NURLParam::Instance().NewList(), *this);
    peakQuantificationHeight =
        NQuantificationParam::Instance().NewList()->GetAt(0)->GetFloat();
    CopySupport(*NSupportInformationParam::Instance().NewList(), *this);
}

void ApplicationPreferences::Write(NOutputXML& writer)
{
    const std::unique_ptr<NParameterList> urls = NURLParam::Instance().NewList();
    urls->GetAt(0)->SetString(varnetUrl);
    urls->GetAt(1)->SetString(homeUrl);
    urls->GetAt(2)->SetString(identificationEngineUrl);
    const std::unique_ptr<NParameterList> quantification =
        NQuantificationParam::Instance().NewList();
    quantification->GetAt(0)->SetFloat(peakQuantificationHeight);
    const std::unique_ptr<NParameterList> support = NSupportInformationParam::Instance().NewList();
    support->GetAt(0)->SetString(supportEmail);
    support->GetAt(1)->SetString(supportAddress);
    writer.WriteParameters(*urls).WriteParameters(*quantification).WriteParameters(*support);
}

bool ApplicationPreferences::Read(NInputXML& reader)
{
    const std::unique_ptr<NParameterList> urls = NURLParam::Instance().NewList();
    // A list that fails to read leaves these members at the values they had before the call.
    if (reader.ReadParameters(*urls))
        CopyUrls(*urls, *this);
    const std::unique_ptr<NParameterList> quantification =
        NQuantificationParam::Instance().NewList();
    if (reader.ReadParameters(*quantification))
        peakQuantificationHeight = quantification->GetAt(0)->GetFloat();
    const NSupportInformationParam& supportDef = NSupportInformationParam::Instance();
    std::unique_ptr<NParameterList> support = supportDef.NewList();
    // The support list may be absent. If it is there but fails to read, a fresh list replaces it
    // so that no partly read value is kept; either way both members are assigned.
    if (supportDef.IsPresentIn(reader) && !reader.ReadParameters(*support))
        support = supportDef.NewList();
    CopySupport(*support, *this);
    return true;
}

bool ApplicationPreferences::WriteFileIfChanged()
{
    // A failing step, from a missing file to an unsuccessful read, falls through to a full write.
    NBigString text;
    NBigString stored;
    // Both read and written in text mode: compared as texts.
    if (GetFilePath().Exists() && WriteToString(text) && NFile::ReadAll(GetFilePath(), stored) &&
        text.IsEqual(stored))
        return true;
    return WriteFile();
}

void ApplicationPreferences::GetDataFolder(NFolder& out) const
{
    NFilePath folder;
    if (GetSpecialFolder(NStr("Spexia"), SpecialFolder::Documents, folder))
        out = NFolder(folder, NString::Empty());
    else
        out = m_programFolder;
}

void ApplicationPreferences::GetProjectsFolder(NFolder& out) const
{
    NFolder data;
    GetDataFolder(data);
    out = NFolder(data, NStr("Projects"));
}

void ApplicationPreferences::GetDefaultWorkspacePath(NFilePath& out) const
{
    NFolder projects;
    GetProjectsFolder(projects);
    out = NFilePath(projects, NStr("Experiment3"));
    // The extension comes from the file type table, so it follows a change there.
    out.SetExtension(NFileType::GetInfo(kWorkspaceFileType).extension);
}

void ApplicationPreferences::GetTemplateFolder(int fileType, NFilePath& out) const
{
    out = NFilePath(m_programFolder, NStr("Template"));
    if (fileType == 12)
        out.Append(NStr("Report"));
    else if (fileType == 15)
        out.Append(NStr("History"));
    else if (fileType == 16)
        out.Append(NStr("Script"));
}

/*
 * Names the kinds of document the program writes and stamps a description with its "Fileinfo"
 * group. WriteFileInfo gathers the time, the user and the program's own version resource first,
 * then sets all seven texts. A source that fails leaves its text empty instead of stopping the
 * rest.
 */
#include "display/DocumentKinds.h"

#include "base/NFilePath.h"
#include "base/NTagName.h"
#include "base/NTime.h"
#include "base/Vocabulary.h"
#include "platform/SystemServices.h"
#include "platform/VersionInfo.h"
#include "ui/QApplication.h"

namespace
{
// Indexed by document kind, so the order must match the kind numbers. The array size is fixed by
// kDocumentKindCount: a missing name would compile and leave a null pointer at the end.
constexpr const char* kKindNames[kDocumentKindCount] = {
    "Report", "Gel", "Script", "History", "Sheet State", "Gel State", "Sheet And MS-Runs State",
    "Image", "Spots", "Unused",
};

bool IsKind(int kind)
{
    return kind >= 0 && kind < kDocumentKindCount;
}

/// The user name taken when the application was made; the system's when there is none.
NString UserName()
{
    if (const QApplication* application = QApplication::Get())
        return application->GetUserName();
    NString name;
    // Cleared on failure, so that nothing the call may have left in the name is used.
    if (!GetUserName(name))
        name.Clear();
    return name;
}
} // namespace

NStr GetDocumentKindName(int kind)
{
    return NStr(IsKind(kind) ? kKindNames[kind] : "");
}

NStr GetDocumentKindVersion(int kind)
{
    return NStr(IsKind(kind) ? "1.0" : "");
}

void WriteFileInfo(DescriptionTexts& description, int kind)
{
    // The tag names are built once, as the program's fixed tags are.
    static const NTagName group(NStr("Fileinfo"));
    static const NTagName type(NStr("Type"));
    static const NTagName version(NStr("Version"));
    static const NTagName user(NStr("User"));
    static const NTagName date(NStr("Date"));
    static const NTagName applicationName(NStr("Application Name"));
    static const NTagName applicationVersion(NStr("Application Version"));
    static const NTagName organisation(NStr("Organisation"));

    NTime now;
    now.SetNow();
    NString dateText;
    now.GetDateTimeText(dateText, true, NStr(" "));
    VersionInfo info;
    NFilePath program;
    NString fileVersion;
    NString company;
    // The path must be found before its version can be loaded; if either fails, version and
    // organisation are written empty.
    if (GetProgramPath(program) && info.Load(program))
    {
        info.GetFileVersionText().ReplaceAll(NStr(","), NStr("."), fileVersion);
        info.GetString(NStr("Company"), company);
    }
    // A kind out of range gives an empty type and version, while the other entries are still
    // written.
    description.SetText(group, type, GetDocumentKindName(kind));
    description.SetText(group, version, GetDocumentKindVersion(kind));
    description.SetText(group, user, UserName());
    description.SetText(group, date, dateText);
    description.SetText(group, applicationName, GetProductNameForFiles());
    description.SetText(group, applicationVersion, fileVersion);
    description.SetText(group, organisation, company);
}

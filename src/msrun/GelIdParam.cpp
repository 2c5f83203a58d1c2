/*
 * Stores the identity of an MS-Run file in a parameter list and reads it back. SetValues and
 * GetValues are the two ends that know the layout; WritePane passes through WriteGelID to
 * SetValues, and ReadGelID binds what GetValues read to the registry. An undefined kind stays
 * NUndefinedInt in the list functions and becomes -1 only when it is bound.
 */
#include "msrun/GelIdParam.h"

#include "base/NFilePath.h"
#include "command/CommandHost.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "msrun/GlobalIdParam.h"

#include <new>

namespace
{
/// Unnamed list holding one path, "File Path".
class FilePathItems : public NParameterList::Def
{
public:
    FilePathItems()
    {
        // May be empty, so that every record written also reads back.
        AddFilePath(NStr("File Path"), NFilePath(), true);
    }
};

std::unique_ptr<NParameter::Def> CreateFilePathItems()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) FilePathItems());
}

// Positions in the order of definitions in the GelIdParam constructor; both must change together.
constexpr int kIdentifierItem = 0;
constexpr int kPathItem = 1;
constexpr int kKindItem = 2;
} // namespace

GelIdParam::GelIdParam()
{
    SetName(NStr("Gel"));
    AddDef(GlobalIdParam::Create);
    AddDef(CreateFilePathItems);
    AddInt(NStr("Type"), NUndefinedInt, -2147483647, 2147483647)->SetOptional(true);
}

std::unique_ptr<NParameter::Def> GelIdParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) GelIdParam());
}

void GelIdParam::SetValues(const NBaseString& identifierText, const NFilePath& path,
                           std::int32_t kind, NParameter& list)
{
    // The identifier and the path each sit in an unnamed list of their own, hence the second
    // GetAt(0); the kind is a direct item.
    list.GetAt(kIdentifierItem)->GetAt(0)->SetString(identifierText);
    list.GetAt(kPathItem)->GetAt(0)->SetString(path.GetString());
    list.GetAt(kKindItem)->SetInt(kind);
}

void GelIdParam::GetValues(NParameter& list, GlobalID& identifier, NFilePath& path,
                           std::int32_t& kind)
{
    (void)identifier.FromString(list.GetAt(kIdentifierItem)->GetAt(0)->GetString());
    path = list.GetAt(kPathItem)->GetAt(0)->GetFilePath();
    kind = list.GetAt(kKindItem)->GetInt();
}

void GelIdParam::WritePane(GelPane* pane, NParameter& list)
{
    // Stays unbound when pane is null or shows no MS-Run, and WriteGelID then writes the entry of
    // no file.
    GelID identity;
    if (pane != nullptr)
    {
        CommandHost& host = CommandHost::Get();
        if (Gel* gel = host.GetPaneGel(*pane))
            identity.SetEntry(host.GetGelIdentity(*gel).index);
    }
    WriteGelID(identity, list);
}

void GelIdParam::WriteGelID(const GelID& identity, NParameter& list)
{
    const FileIDManager& manager = GetFileIDManager();
    // The index is checked against the registry's size before use: with 5 entries, 4 is taken as
    // it is, while 5 and -1 both fall back to entry 0.
    const std::int32_t entry = identity.GetEntry();
    // An entry the registry does not hold writes as no file.
    const FileIDManager::Elem& elem =
        manager.GetElem(entry >= 0 && entry < manager.GetCount() ? entry : 0);
    SetValues(elem.identifier.GetText(), elem.path, elem.kind, list);
}

bool GelIdParam::ReadGelID(NParameter& list, GelID& identity)
{
    GlobalID identifier;
    NFilePath path;
    // GetValues overwrites this with the stored kind, or leaves the undefined value that the
    // binding below turns into -1.
    std::int32_t kind = NUndefinedInt;
    GetValues(list, identifier, path, kind);
    identity.Bind(identifier, path, kind == NUndefinedInt ? -1 : kind);
    return true;
}

#include "msrun/GelIdParam.h"

#include "base/NFilePath.h"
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

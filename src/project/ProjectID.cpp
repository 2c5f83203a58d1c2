#include "project/ProjectID.h"

#include "base/NInputXML.h"
#include "base/NTagName.h"
#include "msrun/GlobalID.h"
#include "project/ProjectDescription.h"

ProjectID::ProjectID() : FileID(kAskFirst, true) {}

std::unique_ptr<FileID> ProjectID::Clone() const
{
    return std::make_unique<ProjectID>();
}

bool ProjectID::ReadStoredIdentifier(const NFilePath& path, GlobalID& identifier,
                                     std::int32_t& kind) const
{
    kind = -1;
    NInputXML reader;
    reader.IgnoreCase(true);
    if (!reader.Open(path, NTagName(NStr("Project")), false, false))
        return false;
    XMLNode properties;
    XMLNode id;
    NString text;
    if (!GoToNodeIgnoringCase(reader.GetNode(), GetPropertyParam().GetName(), &properties,
                              false) ||
        !GoToNodeIgnoringCase(properties, NTagName(NStr("Id")), &id, false) || !id.GetText(text))
        return false;
    // A text that is no identifier gives the nil identifier.
    (void)identifier.FromString(text);
    kind = kKind;
    return true;
}

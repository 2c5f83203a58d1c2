/*
 * Reads a match-set file's identity from its XML and passes clashes between identifiers to the
 * shared file registry.
 */
#include "project/PopulationFileID.h"

#include "base/NInputXML.h"
#include "base/NTagName.h"
#include "msrun/FileIDManager.h"
#include "msrun/GlobalID.h"

PopulationFileID::PopulationFileID() : FileID(kSearchChosenFolder, false) {}

std::unique_ptr<FileID> PopulationFileID::Clone() const
{
    // The clone is a fresh identity; nothing this object holds is carried over.
    return std::make_unique<PopulationFileID>();
}

bool PopulationFileID::ReadStoredIdentifier(const NFilePath& path, GlobalID& identifier,
                                            std::int32_t& kind) const
{
    NInputXML reader;
    reader.IgnoreCase(true);
    // Only a file that cannot be opened with this root element gives false.
    if (!reader.Open(path, NTagName(NStr("Match Set")), false, false))
        return false;
    XMLNode id;
    NString text;
    if (GoToNodeIgnoringCase(reader.GetNode(), NTagName(NStr("Id")), &id, false) &&
        id.GetText(text))
    {
        // A text that is no identifier gives the nil identifier.
        (void)identifier.FromString(text);
        kind = kKind;
        return true;
    }
    // A missing "Id" still counts as a successful read; kind -1 tells the caller that none was
    // found.
    identifier.SetNil();
    kind = -1;
    return true;
}

bool PopulationFileID::ResolveClash(const GlobalID& identifier, const NFilePath& path,
                                    PopulationFileID& identity)
{
    return GetFileIDManager().ResolveAmbiguousIdentifier(identifier, path, kKind, identity);
}

/*
 * Represents an old-model run that joins a file identity with an element in the memory-identity
 * table. Input is first read from XML into a plain structure, and Assign then binds the file and
 * registers the object under the identifier read. The other constructors, apart from the copying
 * one, start from the default constructor, so a registration exists before anything is assigned. A
 * relocated path is kept beside the original one.
 */
#include "legacy/NGelData.h"

#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "msrun/FileID.h"
#include "project/FilePathConvert.h"

namespace deprecated
{

const NRuntimeInfo NGelData::s_runtimeInfo("NGelData");

namespace
{

/// The text of parent's child named name; false when there is none or it holds no text.
bool ChildText(const XMLNode& parent, const char* name, NString& out)
{
    XMLNode child;
    return parent.FindChild(NTagName(NStr(name)), child) && child.GetText(out);
}

} // namespace

bool NGelData::GelDataInput::Read(const XMLNode& gel)
{
    (void)ChildText(gel, "Staining", staining);
    // Only a missing identifier fails the read; the other values are optional.
    if (!FileID::ReadIdentifier(gel, path, identifier))
        return false;
    (void)ChildText(gel, "MemoryId", memoryId);
    (void)ChildText(gel, "Name", name);
    XMLNode type;
    // -1 marks a value that was not read. Version is looked up only when a Type child exists, so
    // without one both stay -1.
    kind = -1;
    version = -1;
    if (gel.FindChild(NTagName(NStr("Type")), type))
    {
        int value = 0;
        if (type.GetTextInt(value))
            kind = value;
        XMLNode versionNode;
        if (gel.FindChild(NTagName(NStr("Version")), versionNode) && versionNode.GetTextInt(value))
            version = value;
    }
    return true;
}

NGelData::NGelData() : m_memoryID(std::make_unique<GelProjectID>())
{
    m_memoryID->RegisterNew(this);
}

NGelData::NGelData(const GelID& identity) : NGelData()
{
    m_gelID = identity;
}

NGelData::NGelData(const GelDataInput& input) : NGelData()
{
    Assign(input);
}

// Does not go through the default constructor, so no new identifier is generated; the copy takes
// the source's index instead.
NGelData::NGelData(const NGelData* other)
    : m_gelID(other->m_gelID), m_memoryID(other->m_memoryID->NewOfSameKind()),
      m_version(other->m_version), m_mappedPath(other->m_mappedPath)
{
    m_memoryID->SetIndex(other->m_memoryID->GetIndex());
}

NGelData::~NGelData()
{
    m_memoryID->ReleaseIdentifier(this);
}

std::unique_ptr<NGelData> NGelData::Copy() const
{
    return std::unique_ptr<NGelData>(new NGelData(this));
}

void NGelData::Assign(const GelDataInput& input)
{
    BindFile(input.identifier, input.path, input.kind);
    const MemoryIDManager& manager = GetMemoryIDManager();
    // An unchanged identifier keeps its element. A nil one is registered afresh each time, as Find
    // does not match nil and Register then appends an element.
    if (!(manager.GetElem(m_memoryID->GetIndex()).identifier == input.identifier) ||
        input.identifier.IsNil())
    {
        // Release must come first: Register changes the index, and releasing afterwards would
        // blank the new element.
        m_memoryID->ReleaseIdentifier(this);
        m_memoryID->Register(input.identifier, this);
    }
    // A negative version means none was read, so the present one is kept.
    if (input.version >= 0)
        m_version = input.version;
}

const NFilePath& NGelData::GetCurrentPath() const
{
    return m_mappedPath.IsEmpty() ? GetPath() : m_mappedPath;
}

void NGelData::Relocate(const FilePathConvert& mapper)
{
    NFilePath mapped;
    // The mapped path is stored only when conversion succeeds and gives a different path;
    // otherwise m_mappedPath keeps its earlier value.
    if (mapper.Convert(GetPath(), mapped) && !mapped.IsEqual(GetPath()))
        m_mappedPath = mapped;
}

void NGelData::BindFile(const GlobalID& identifier, const NFilePath& path, std::int32_t kind)
{
    m_gelID.Bind(identifier, path, kind);
}

} // namespace deprecated

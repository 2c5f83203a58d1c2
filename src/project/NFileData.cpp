/*
 * Keeps references to files, either by path alone or by path plus a universal identifier, and
 * copies, compares and stores them through one virtual interface. Callers can hold the base type:
 * cloning yields the same class again, and a comparison asks the other entry for its identifier,
 * which is nil for a path-only entry. Writing and reading the identifier form is left to FileID.
 */
#include "project/NFileData.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "msrun/FileID.h"

const NRuntimeInfo NFileData::s_runtimeInfo("NFileData");
const NRuntimeInfo NFileIdData::s_runtimeInfo("NFileIdData");

NFileData::~NFileData() = default;

std::unique_ptr<NFileData> NFileData::NewInstance() const
{
    return std::make_unique<NFileData>();
}

std::unique_ptr<NFileData> NFileData::Clone() const
{
    std::unique_ptr<NFileData> copy = NewInstance();
    copy->m_path = m_path;
    return copy;
}

void NFileData::Clear()
{
    m_path = NFilePath();
}

void NFileData::Assign(const NFileData& other)
{
    m_path = other.m_path;
}

const GlobalID& NFileData::GetIdentifier() const
{
    // Static because a reference to it is returned, so it has to outlive the call.
    static const GlobalID nil;
    return nil;
}

bool NFileData::IsSame(const NFileData& other, bool /*strict*/, int* match) const
{
    if (match != nullptr)
        *match = 1;
    return m_path.IsEqual(other.m_path);
}

void NFileData::Write(NOutputXML& writer) const
{
    (void)WritePathElement(writer.GetNode(), m_path);
}

bool NFileData::Read(const XMLNode& element)
{
    static const NTagName pathTag(NStr("Path"));
    XMLNode path;
    // Read into a local first, so a missing or empty element leaves the current path as it was.
    NFilePath read;
    if (!GoToNodeIgnoringCase(element, pathTag, &path, false) || !path.GetTextPath(read) ||
        read.IsEmpty())
        return false;
    m_path = read;
    return true;
}

NFileIdData::NFileIdData()
{
    m_identifier.Generate();
}

NFileIdData::NFileIdData(const NFilePath& path, const GlobalID& identifier)
    : m_identifier(identifier)
{
    m_path = path;
}

std::unique_ptr<NFileData> NFileIdData::NewInstance() const
{
    return std::make_unique<NFileIdData>();
}

std::unique_ptr<NFileData> NFileIdData::Clone() const
{
    return std::make_unique<NFileIdData>(m_path, m_identifier);
}

void NFileIdData::Clear()
{
    NFileData::Clear();
    m_identifier.SetNil();
}

void NFileIdData::Assign(const NFileData& other)
{
    NFileData::Assign(other);
    // RuntimeCast is not const, hence the const_cast; a null result means other is no NFileIdData.
    auto* typed = static_cast<const NFileIdData*>(
        const_cast<NFileData&>(other).RuntimeCast(NFileIdData::s_runtimeInfo));
    if (typed == nullptr)
        NRuntimeInfo::RaiseConversionError(other.GetRuntimeInfo(), NFileIdData::s_runtimeInfo);
    m_identifier = typed->m_identifier;
}

bool NFileIdData::IsSame(const NFileData& other, bool strict, int* match) const
{
    const bool samePath = m_path.IsEqual(other.GetPath());
    const bool sameIdentifier = m_identifier == other.GetIdentifier();
    // With equal identifiers, different paths give 2 and equal paths 3. Equal paths alone keep 1,
    // and so does every strict comparison, whatever its result.
    int kind = 1;
    if (!strict && sameIdentifier)
        kind = samePath ? 3 : 2;
    if (match != nullptr)
        *match = kind;
    return strict ? samePath && sameIdentifier : samePath || sameIdentifier;
}

void NFileIdData::Write(NOutputXML& writer) const
{
    FileID::WriteIdentifier(writer, m_path, m_identifier);
}

bool NFileIdData::Read(const XMLNode& element)
{
    return FileID::ReadIdentifier(element, m_path, m_identifier) && !m_path.IsEmpty();
}

/*
 * Loads nested sets of files from XML and moves their paths through a mapper. ReadSetElement finds
 * the named element, resets the given set and lets NSet::Read fill it; Read takes the name,
 * comment and file list, then repeats with a new object for the "Set" elements directly below.
 * They share one reader, so Read puts the cursor back after a nested element whether or not it
 * could be read. Relocate walks the finished tree.
 */
#include "legacy/NSet.h"

#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "legacy/MemoryIDManager.h"
#include "project/FilePathConvert.h"

#include <vector>

const NRuntimeInfo NSet::s_runtimeInfo("NSet");
const NRuntimeInfo NGelSet::s_runtimeInfo("NGelSet");

NSet::NSet(const NBaseString& name, int kind, std::unique_ptr<NFileSet> fileSet)
    : m_name(name), m_fileSet(std::move(fileSet)), m_kind(kind)
{
}

NSet::NSet(const NBaseString& name, int kind)
    : NSet(name, kind, std::make_unique<NFileSet>(std::make_unique<NFileIdData>()))
{
}

NSet::~NSet() = default;

void NSet::ClearNameAndComment()
{
    m_name.Clear();
    m_comment.Clear();
}

void NSet::Clear()
{
    m_fileSet->Clear();
    DestroyChildren();
}

bool NSet::Read(NInputXML& reader)
{
    const XMLNode element = reader.GetNode();
    NString name;
    if (!element.GetAttribute(NTagName(NStr("Name")), name))
        return false;
    SetName(name);
    (void)reader.ReadText(NTagName(NStr("Comment")), m_comment, true);
    if (!m_fileSet->Read(element))
        return false;

    std::vector<XMLNode> sets;
    XMLNode child;
    for (element.GetFirstChild(child); !child.IsEmpty(); child.GetNextSibling(child))
    {
        NString childName;
        if (child.GetName(childName) && childName.IsEqual(NStr("Set")))
            sets.push_back(child);
    }
    for (const XMLNode& setElement : sets)
    {
        // "Empty" is only a placeholder, as a successful Read takes the name from the element.
        auto sub = std::make_unique<NSet>(NStr("Empty"), m_kind, m_fileSet->NewEmpty());
        sub->m_level = m_level;
        reader.SetNode(setElement);
        const bool read = sub->Read(reader);
        reader.SetNode(element);
        // One nested set that does not read fails the whole read; it is freed with sub, while
        // those added before it stay.
        if (!read)
            return false;
        NSet* added = sub.release();
        (void)AddChild(added, kLast);
        added->m_level = m_level;
    }
    ClearModifiedDeep();
    return true;
}

void NSet::Relocate(const FilePathConvert& mapper)
{
    for (int i = 0; i < m_fileSet->GetCount(); ++i)
    {
        NFileData& entry = m_fileSet->GetAt(i);
        // Entries with a fixed legacy identity keep their path, as do those for which the mapper
        // has no answer.
        if (entry.HasIdentifier() && deprecated::IsFixedLegacyIdentity(entry.GetIdentifier()))
            continue;
        NFilePath mapped;
        if (mapper.Convert(entry.GetPath(), mapped))
            entry.SetPath(mapped);
    }
    for (NSet* child : GetChildren())
        child->Relocate(mapper);
}

NGelSet::NGelSet(const NBaseString& name)
    : NSet(name, kGels, std::make_unique<NGelFileSet>(std::make_unique<NFileIdData>()))
{
}

bool ReadSetElement(const NTagName& name, NInputXML& reader, NSet& set)
{
    const XMLNode start = reader.GetNode();
    if (!reader.EnterNode(name, true))
        return false;
    // Cleared only once the element is found, so a missing one leaves the set as it was, while a
    // later failure leaves it emptied or partly read.
    set.Clear();
    // Stands until Read finds the "Name" attribute, which replaces it.
    set.SetName(name.GetName());
    bool read = reader.EnterNode(NTagName(NStr("Set")), true);
    if (read)
        read = set.Read(reader);
    reader.SetNode(start);
    return read;
}

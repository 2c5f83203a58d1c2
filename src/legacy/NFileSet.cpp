/*
 * Reads file entries from the children of an XML element, creating each one from a prototype
 * object so that the set need not know the concrete entry type. Reading starts by clearing the
 * set, then appends entries in document order, and each change refreshes the time. The derived set
 * also remembers one entry as the reference and is stricter about entries that fail to read.
 */
#include "legacy/NFileSet.h"

#include "base/NStr.h"
#include "base/XMLNode.h"

const NRuntimeInfo NFileSet::s_runtimeInfo("NFileSet");
const NRuntimeInfo NGelFileSet::s_runtimeInfo("NGelFileSet");

namespace
{

bool HasName(const XMLNode& node, const char* name)
{
    NString text;
    return node.GetName(text) && text.IsEqual(NStr(name));
}

} // namespace

// The prototype must not be null, since ReadEntry and NewEmpty call NewInstance on it.
NFileSet::NFileSet(std::unique_ptr<NFileData> prototype) : m_prototype(std::move(prototype))
{
    m_time.SetNow();
}

NFileSet::~NFileSet() = default;

void NFileSet::Clear()
{
    m_entries.clear();
    m_time.SetNow();
}

std::unique_ptr<NFileSet> NFileSet::NewEmpty() const
{
    return std::make_unique<NFileSet>(m_prototype->NewInstance());
}

std::unique_ptr<NFileData> NFileSet::ReadEntry(const XMLNode& element) const
{
    std::unique_ptr<NFileData> entry = m_prototype->NewInstance();
    if (!entry->Read(element))
        return nullptr;
    return entry;
}

NFileData& NFileSet::Append(std::unique_ptr<NFileData> entry)
{
    m_entries.push_back(std::move(entry));
    m_time.SetNow();
    // The reference survives later appends, because a growing vector moves the owning pointers and
    // not the entries. NGelFileSet relies on this for m_reference.
    return *m_entries.back();
}

bool NFileSet::Read(const XMLNode& element)
{
    Clear();
    XMLNode child;
    for (element.GetFirstChild(child); !child.IsEmpty(); child.GetNextSibling(child))
        if (HasName(child, "File"))
            if (std::unique_ptr<NFileData> entry = ReadEntry(child))
                (void)Append(std::move(entry));
    return true;
}

NGelFileSet::NGelFileSet(std::unique_ptr<NFileData> prototype) : NFileSet(std::move(prototype)) {}

void NGelFileSet::Clear()
{
    // The reference points into the entries, so it is dropped before they are deleted.
    m_reference = nullptr;
    NFileSet::Clear();
}

std::unique_ptr<NFileSet> NGelFileSet::NewEmpty() const
{
    return std::make_unique<NGelFileSet>(std::make_unique<NFileIdData>());
}

bool NGelFileSet::Read(const XMLNode& element)
{
    Clear();
    XMLNode child;
    for (element.GetFirstChild(child); !child.IsEmpty(); child.GetNextSibling(child))
    {
        if (HasName(child, "File"))
        {
            std::unique_ptr<NFileData> entry = ReadEntry(child);
            // Entries appended before the failure stay in the set.
            if (!entry)
                return false;
            (void)Append(std::move(entry));
        }
        else if (HasName(child, "Ref_Gel"))
        {
            // For the children File, Ref_Gel, File the set gets three entries and the reference is
            // GetAt(1). If several Ref_Gel children read, the last one becomes the reference.
            if (std::unique_ptr<NFileData> entry = ReadEntry(child))
                m_reference = &Append(std::move(entry));
        }
    }
    return true;
}

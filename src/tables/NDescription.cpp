/*
 * Keeps named groups of key/value texts in insertion order and moves them to and from XML. Access
 * by key goes through FindGroup, a linear search, and then to the group found. For XML this class
 * picks the element that holds the groups, while each group reads or writes its own element. Clear
 * and a successful ReadXml destroy the groups, so pointers from FindGroup end there.
 */
#include "tables/NDescription.h"

#include "base/NString.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "tables/NSubDescription.h"

#include <string>

const NRuntimeInfo NDescription::s_runtimeInfo("NDescription");

namespace
{
const NTagName& DescriptionTag()
{
    // Built on first use, so it does not depend on the order in which static objects of different
    // source files are initialised.
    static const NTagName tag(NStr("Description"));
    return tag;
}
} // namespace

NDescription::NDescription() = default;

NDescription::~NDescription() = default;

void NDescription::SetText(const NTagName& group, const NTagName& key, const NBaseString& text)
{
    NSubDescription* sub = FindGroup(group);
    // The group lives on the heap, so its address stays valid when the vector grows later.
    if (sub == nullptr)
        sub = m_groups.emplace_back(std::make_unique<NSubDescription>(group)).get();
    sub->SetText(key, text);
}

void NDescription::SetInt(const NTagName& group, const NTagName& key, int value)
{
    SetText(group, key, NStr(std::to_string(value).c_str()));
}

bool NDescription::GetText(const NTagName& group, const NTagName& key, NString& out) const
{
    const NSubDescription* sub = FindGroup(group);
    if (sub == nullptr)
    {
        out.Clear();
        return false;
    }
    return sub->GetText(key, out);
}

NSubDescription* NDescription::FindGroup(const NTagName& group) const
{
    // The first match wins; reading XML can leave several groups of the same name.
    for (const std::unique_ptr<NSubDescription>& sub : m_groups)
        if (sub->GetName().GetKey().IsEqual(group.GetKey()))
            return sub.get();
    return nullptr;
}

void NDescription::Clear()
{
    m_groups.clear();
}

bool NDescription::WriteXml(XMLNode& node, bool inDescriptionElement) const
{
    if (m_groups.empty())
        return true;
    XMLNode target = inDescriptionElement ? node.AddElement(DescriptionTag()) : node;
    if (target.IsEmpty())
        return false;
    // Groups without keys are left out, so they are gone after saving and reading back.
    for (const std::unique_ptr<NSubDescription>& sub : m_groups)
        if (sub->GetCount() > 0)
            sub->WriteXml(target);
    return true;
}

bool NDescription::ReadXml(const XMLNode& node, bool inDescriptionElement)
{
    XMLNode source = node;
    if (inDescriptionElement && !node.FindChild(DescriptionTag(), source))
        return false;
    // The old groups are given up only once the source element is known, so a failed search leaves
    // them in place.
    Clear();
    XMLNode child;
    source.GetFirstChild(child);
    NString name;
    for (; !child.IsEmpty(); child.GetNextSibling(child))
    {
        if (!child.GetName(name))
            continue;
        auto sub = std::make_unique<NSubDescription>(NTagName(name));
        // The group reads the first element of its name again; one it cannot find is dropped.
        if (sub->ReadXml(source))
            m_groups.push_back(std::move(sub));
    }
    return true;
}

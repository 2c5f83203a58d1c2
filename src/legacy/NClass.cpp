/*
 * Rebuilds a tree of old classes from XML and links each class to match-set entries that already
 * exist. Reading recurses through the sub-classes, moving the shared reader to each child and
 * back. The entries only point at match-set entries, so those must be loaded before the classes
 * and outlive them. Names are mirrored in the project's name list as classes are named, renamed
 * and destroyed.
 */
#include "legacy/NClass.h"

#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "legacy/Project_V2.h"

namespace deprecated
{

namespace
{

NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

std::vector<XMLNode> ChildrenNamed(const XMLNode& parent, const char* name)
{
    std::vector<XMLNode> out;
    XMLNode child;
    for (parent.GetFirstChild(child); !child.IsEmpty(); child.GetNextSibling(child))
    {
        NString text;
        if (child.GetName(text) && text.IsEqual(NStr(name)))
            out.push_back(child);
    }
    return out;
}

} // namespace

// Takes two steps: the table gives the class entry, and that entry gives its match-set entry. The
// cast relies on elements of kind 8 holding a ClassGel pointer.
void* GelClassID::GetObject() const
{
    auto* entry = static_cast<NClass::ClassGel*>(GetRegisteredObject());
    return entry == nullptr ? nullptr : &entry->GetGel();
}

NClass::NClass(Project_V2* project) : m_project(project) {}

NClass::~NClass()
{
    if (m_project != nullptr && !GetName().IsEmpty())
        m_project->GetClassNames().RemoveString(GetName());
}

void NClass::SetName(const NBaseString& name)
{
    // The old name must leave the list before the base class replaces it, as GetName then returns
    // the new one. Renaming "A" to "B" removes "A" and adds "B"; empty names are not listed.
    if (m_project != nullptr && !GetName().IsEmpty())
        m_project->GetClassNames().RemoveString(GetName());
    NameAndComment::SetName(name);
    if (m_project != nullptr && !GetName().IsEmpty())
        (void)m_project->GetClassNames().Add(GetName());
}

void NClass::ClearChildren()
{
    m_gels.clear();
    TFolder<NClass>::ClearChildren();
}

bool NClass::Read(NInputXML& reader, const NPop& matchSets)
{
    // Kept aside because the reader's current node changes while sub-classes are read.
    const XMLNode element = reader.GetNode();
    NString name;
    (void)element.GetAttribute(Tag("Name"), name);
    NString comment;
    // Failing here, before SetName, means a rejected class has not put its name in the project's
    // list.
    if (!reader.ReadText(Tag("Comment"), comment, true))
        return false;
    SetName(name);
    SetComment(comment);
    for (const XMLNode& child : ChildrenNamed(element, "Class"))
    {
        auto sub = std::make_unique<NClass>(m_project);
        reader.SetNode(child);
        const bool read = sub->Read(reader, matchSets);
        // Restored whether or not the sub-class was read, so the reader is back on this class for
        // the next one.
        reader.SetNode(element);
        if (read)
            (void)AddChild(std::move(sub));
    }
    XMLNode gels;
    if (GoToNode(element, Tag("Gels"), &gels, true))
    {
        for (const XMLNode& gel : ChildrenNamed(gels, "Gel"))
        {
            XMLNode id;
            NString text;
            GlobalID identifier;
            if (!gel.FindChild(Tag("Id"), id) || !id.GetText(text))
                continue;
            text.Trim(true);
            text.Trim(false);
            if (!identifier.FromString(text))
                continue;
            if (NPop::PopGel* entry = matchSets.FindGelByMemoryID(identifier))
                m_gels.push_back(std::make_unique<ClassGel>(*this, *entry));
        }
    }
    return true;
}

bool ReadClassRoot(NInputXML& reader, NClass& root, Project_V2& project)
{
    return root.Read(reader, project.GetMatchSetRoot());
}

} // namespace deprecated

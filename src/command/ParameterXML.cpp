/*
 * Writes parameters as XML and reads them back. Writing recurses through WriteParameterXML and
 * WriteParameterListXML: a list with a key gets its own element, a list without one puts its
 * children straight into the parent's. Reading follows the same shape, looking list children up by
 * name and stopping at the first failure. Undefined optional parameters are left out on writing,
 * and reading accepts their absence. The reader and writer classes start these walks at their
 * current node.
 */
#include "command/ParameterXML.h"

#include "base/MessageBox.h"
#include "base/NBigString.h"
#include "base/NHashString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/QuestionKey.h"
#include "base/XMLNode.h"
#include "command/NParameterList.h"

namespace
{
/// Child elements of a node, deleted with the holder.
class ChildElements
{
public:
    explicit ChildElements(const XMLNode& node) { node.GetChildren(m_nodes); }
    // A copy would delete the same nodes a second time.
    ChildElements(const ChildElements&) = delete;
    ChildElements& operator=(const ChildElements&) = delete;
    ~ChildElements() { m_nodes.DeleteAll(); }

    [[nodiscard]] int GetCount() const { return m_nodes.GetCount(); }
    [[nodiscard]] const XMLNode& operator[](int i) const { return *m_nodes[i]; }

private:
    NDynamicArray<XMLNode*> m_nodes; // owned
};

void ShowParsingError(const NBaseString& message, int key)
{
    ShowMessage(nullptr, NMessageKind::Error, NStr("Parsing Error"), message, NString::Empty(),
                key);
}

/// The list's element: node itself for an unnamed list or without findChild, else node's child
/// named by the key; false when that is missing (told when the list is required).
bool FindListElement(const NParameter& list, const XMLNode& node, bool findChild, XMLNode& element)
{
    const NParameter::Def& def = list.GetDefinition();
    if (def.GetKey().IsEmpty() || !findChild)
    {
        element = node;
        return true;
    }
    return GoToNode(node, def.GetName(), &element, !def.IsOptional());
}
} // namespace

void WriteParameterXML(XMLNode& node, const NParameter& p)
{
    const NParameter::Def& def = p.GetDefinition();
    if (def.IsOptional() && p.IsUndefined())
        return;
    if (p.IsList())
    {
        if (!def.GetKey().IsEmpty())
        {
            WriteParameterListXML(node, def.GetName(), p);
            return;
        }
        const auto& list = static_cast<const NParameterList&>(p);
        for (int i = 0; i < list.GetCount(); ++i)
            WriteParameterXML(node, *list.GetChild(i));
        return;
    }
    // Without a key there is no element name to write under, so nothing is written.
    if (def.GetKey().IsEmpty())
        return;
    NBigString text(128);
    p.ToText(text);
    (void)node.AddElementWithText(def.GetName(), text);
}

void WriteParameterListXML(XMLNode& node, const NTagName& tag, const NParameter& p)
{
    if (p.GetDefinition().IsOptional() && p.IsUndefined())
        return;
    // A single value ignores tag and is written under its own name.
    if (!p.IsList())
    {
        WriteParameterXML(node, p);
        return;
    }
    XMLNode element = tag.GetKey().IsEmpty() ? node : node.AddElement(tag);
    const auto& list = static_cast<const NParameterList&>(p);
    for (int i = 0; i < list.GetCount(); ++i)
        WriteParameterXML(element, *list.GetChild(i));
}

bool NParameter::ReadXML(const XMLNode& node, bool findChild)
{
    static const QuestionKey s_invalidKey;
    static const QuestionKey s_unreadableKey;
    const Def& def = GetDefinition();
    XMLNode element = node;
    // A missing optional element leaves the current value untouched; a missing required one leaves
    // the parameter undefined and fails.
    if (findChild && !GoToNode(node, def.GetName(), &element, !def.IsOptional()))
    {
        if (def.IsOptional())
            return true;
        SetUndefined();
        return false;
    }
    // Cleared first, so that unreadable text does not leave the old value standing.
    SetUndefined();
    NString text;
    NString message;
    if (element.GetText(text) && FromText(text))
    {
        if (def.IsValid(*this))
            return true;
        // The message is made before the value is cleared, since GetError is given the parameter
        // itself.
        def.GetError(*this, message);
        SetUndefined();
        ShowParsingError(message, s_invalidKey.GetNumber());
        return false;
    }
    GetTextError(text, message);
    ShowParsingError(message, s_unreadableKey.GetNumber());
    return false;
}

bool NParameterList::ReadXML(const XMLNode& node, bool findChild)
{
    XMLNode element;
    if (!FindListElement(*this, node, findChild, element))
    {
        // Unlike a single value, a missing optional list is reset rather than left as it was.
        if (GetDefinition().IsOptional())
        {
            Reset();
            return true;
        }
        SetUndefined();
        return false;
    }
    Reset();
    // Children read before a failure keep their new values.
    for (int i = 0; i < m_children.GetCount(); ++i)
        if (!m_children[i]->ReadXML(element, true))
            return false;
    return true;
}

bool Values::ReadXML(const XMLNode& node, bool findChild)
{
    SetUndefined();
    XMLNode element;
    // The list is already undefined here; only the answer depends on whether it is optional.
    if (!FindListElement(*this, node, findChild, element))
        return GetDefinition().IsOptional();
    const NParameter::Def& elementDef = GetValuesDef().GetElementDef();
    const NHashString& key = elementDef.GetName().GetKey();
    const ChildElements children(element);
    int i = 0;
    NString name;
    const auto isElement = [&](int index)
    {
        children[index].GetName(name);
        return NHashString(name).IsEqual(key);
    };
    // With key b and children a, b, b, c, b, this skips a; the next loop reads the two adjacent
    // b's and stops at c, so the last b is ignored. No match at all still answers true, with
    // nothing appended.
    while (i < children.GetCount() && !isElement(i))
        ++i;
    // One run of consecutive elements; later ones with the key belong to no list.
    for (; i < children.GetCount() && isElement(i); ++i)
    {
        std::unique_ptr<NParameter> value = elementDef.NewValue();
        if (value == nullptr || !value->ReadXML(children[i], false))
            return false;
        Append(std::move(value));
    }
    return true;
}

bool NParameterList::Def::IsPresentIn(const NInputXML& reader) const
{
    const XMLNode& node = reader.GetNode();
    if (!GetKey().IsEmpty())
        return GoToNode(node, GetName(), nullptr, false);
    // A list without a key has no element of its own, so it counts as present only when every
    // item, optional ones included, is found in the node; with no items it is present.
    for (int i = GetItemCount() - 1; i >= 0; --i)
        if (!GoToNode(node, GetItem(i).GetName(), nullptr, false))
            return false;
    return true;
}

bool NInputXML::ReadParameters(NParameter& p)
{
    return p.ReadXML(GetNode(), true);
}

NOutputXML& NOutputXML::WriteParameters(const NParameter& p)
{
    WriteParameterXML(GetNode(), p);
    return *this;
}

NOutputXML& NOutputXML::WriteNamedParameters(const NTagName& tag, const NParameter& p)
{
    WriteParameterListXML(GetNode(), tag, p);
    return *this;
}

/*
 * Keeps one XML element usable by holding the document tree it sits in: a private tree made around
 * a copy, or the tree it came with. Sharing passes on ownership of that tree, so the element lasts
 * until its last keeper goes.
 */
#include "project/KeptXMLElement.h"

#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"

KeptXMLElement::KeptXMLElement(const XMLNode& element) : m_tree(std::make_unique<XMLTree>())
{
    (void)m_tree->CreateDocument(NTagName(NStr("Kept")));
    XMLNode holder = m_tree->GetRoot();
    // From here on the handle points into the own tree, not into the caller's document.
    m_element = holder.AppendCopy(element);
    m_element.RemoveIndentation();
}

KeptXMLElement::KeptXMLElement(std::unique_ptr<XMLTree> tree, const XMLNode& element)
    : m_tree(std::move(tree)), m_element(element)
{
    m_element.RemoveIndentation();
}

std::unique_ptr<KeptXMLElement> KeptXMLElement::Share(const KeptXMLElement& other)
{
    return std::unique_ptr<KeptXMLElement>(new KeptXMLElement(other.m_tree, other.m_element));
}

KeptXMLElement::~KeptXMLElement() = default;

XMLNode KeptXMLElement::GetHolder() const
{
    XMLNode holder;
    m_element.GetParent(holder);
    return holder;
}

void KeptXMLElement::WriteInto(XMLNode& parent) const
{
    (void)parent.AppendCopy(m_element);
}

/*
 * Builds and searches a tree of element templates. Lookups compare names exactly and go one level
 * deep, while Reset walks the whole subtree and clears the values but keeps the nodes and
 * attributes.
 */
#include "import/ElementNode.h"

ElementNode::ElementNode(std::string name, ElementNode* parent)
    : m_name(std::move(name)), m_parent(parent)
{
}

ElementNode::~ElementNode() = default;

ElementNode& ElementNode::AddChild(std::string name)
{
    // The child is held through a unique_ptr, so the returned reference and the parent pointers of
    // its own children stay valid when the vector grows.
    m_children.push_back(std::make_unique<ElementNode>(std::move(name), this));
    return *m_children.back();
}

Attribue& ElementNode::AddAttribute(std::string name)
{
    m_attributes.push_back(std::make_unique<Attribue>(std::move(name)));
    return *m_attributes.back();
}

ElementNode* ElementNode::FindChild(std::string_view name) const
{
    for (const auto& child : m_children)
        if (child->m_name == name)
            return child.get();
    return nullptr;
}

Attribue* ElementNode::FindAttribute(std::string_view name) const
{
    for (const auto& attribute : m_attributes)
        if (attribute->GetName() == name)
            return attribute.get();
    return nullptr;
}

void ElementNode::SetAttribute(std::string_view name, std::string_view value)
{
    if (Attribue* attribute = FindAttribute(name))
        attribute->SetValue(value);
}

void ElementNode::Reset()
{
    for (const auto& attribute : m_attributes)
        attribute->Reset();
    m_data.Reset();
    for (const auto& child : m_children)
        child->Reset();
}

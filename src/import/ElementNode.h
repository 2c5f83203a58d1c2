#pragma once

#include "import/Attribue.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// An element template of a format: the element's name, the attributes and children it declares
/// and its text. Built once per read; the values are reset from one element to the next.
class ElementNode
{
public:
    explicit ElementNode(std::string name, ElementNode* parent = nullptr);
    ElementNode(const ElementNode&) = delete;
    ElementNode& operator=(const ElementNode&) = delete;
    virtual ~ElementNode();

    /// A new child template, owned by this.
    ElementNode& AddChild(std::string name);
    /// A new attribute template, owned by this.
    Attribue& AddAttribute(std::string name);

    [[nodiscard]] const std::string& GetName() const { return m_name; }
    [[nodiscard]] ElementNode* GetParent() const { return m_parent; }
    [[nodiscard]] Data& GetData() { return m_data; }

    /// The first child with exactly that name; null when none.
    [[nodiscard]] ElementNode* FindChild(std::string_view name) const;
    /// The first attribute with exactly that name; null when none.
    [[nodiscard]] Attribue* FindAttribute(std::string_view name) const;
    /// Stores value into the first attribute with exactly that name; an unknown name is ignored.
    void SetAttribute(std::string_view name, std::string_view value);
    /// Every attribute and text of this node and its descendants becomes undefined.
    void Reset();

private:
    std::string m_name;
    ElementNode* m_parent;
    std::vector<std::unique_ptr<ElementNode>> m_children;
    std::vector<std::unique_ptr<Attribue>> m_attributes;
    Data m_data;
};

#pragma once

#include "base/XMLNode.h"

#include <memory>

class XMLTree;

/// An element of a stored document that no part of the program reads yet, kept as the file
/// holds it (without the indentation between its elements) and written back in its place.
class KeptXMLElement
{
public:
    /// A copy of element.
    explicit KeptXMLElement(const XMLNode& element);
    /// Takes element, a child of tree's root element, with its tree (no copy is made).
    KeptXMLElement(std::unique_ptr<XMLTree> tree, const XMLNode& element);
    /// other's element, shared: a kept element never changes, so no copy is made.
    [[nodiscard]] static std::unique_ptr<KeptXMLElement> Share(const KeptXMLElement& other);
    KeptXMLElement(const KeptXMLElement&) = delete;
    KeptXMLElement& operator=(const KeptXMLElement&) = delete;
    ~KeptXMLElement();

    /// Appends a copy of the element under parent.
    void WriteInto(XMLNode& parent) const;
    [[nodiscard]] XMLNode GetElement() const { return m_element; }
    /// The element that holds the kept one alone; readers that look for it by name start here.
    [[nodiscard]] XMLNode GetHolder() const;

private:
    KeptXMLElement(std::shared_ptr<XMLTree> tree, const XMLNode& element)
        : m_tree(std::move(tree)), m_element(element)
    {
    }

    std::shared_ptr<XMLTree> m_tree;
    XMLNode m_element;
};

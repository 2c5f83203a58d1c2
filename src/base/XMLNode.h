#pragma once

#include "base/NDynamicArray.h"

#include <vector>

namespace xercesc_3_2
{
class DOMNode;
}

class NBaseString;
class NBigString;
class NFilePath;
class NHashString;
class NString;
class NTagName;

/// A handle on one node of an XMLTree's document; copying copies the reference. Names are tag
/// keys. A handle must not outlive its document; an empty handle refers to nothing.
///
/// Operations on an empty handle do nothing and answer "none". Operations that the library
/// refuses (a name XML does not allow, a child of another document) throw NXMLException, except
/// where they are said to answer the empty handle.
class XMLNode
{
public:
    XMLNode() = default;
    explicit XMLNode(xercesc_3_2::DOMNode* node) : m_node(node) {}
    XMLNode(const XMLNode&) = default;
    XMLNode& operator=(const XMLNode&) = default;
    virtual ~XMLNode() = default;

    /// The library's node; null for an empty handle. Not owned.
    [[nodiscard]] xercesc_3_2::DOMNode* GetDOMNode() const { return m_node; }
    [[nodiscard]] bool IsEmpty() const { return m_node == nullptr; }

    // Navigation.
    /// An element, or the document node (the parent of a parsed root).
    [[nodiscard]] bool IsElement() const;
    void GetParent(XMLNode& out) const;
    /// The first child of any kind; false, out unchanged, when this is no element.
    bool GetFirstChild(XMLNode& out) const;
    void GetNextSibling(XMLNode& out) const;
    /// out is emptied (its XMLNode objects deleted) and receives new XMLNode objects, owned by
    /// the caller, for every child element in order.
    void GetChildren(NDynamicArray<XMLNode*>& out) const;
    /// As GetChildren for the child elements named by tag's key (case-sensitive); deep: every
    /// descendant of that name, in document order.
    void GetChildrenNamed(const NTagName& tag, bool deep, NDynamicArray<XMLNode*>& out) const;
    /// As GetChildrenNamed without deep, as handles held by out (emptied first).
    void GetChildrenNamed(const NTagName& tag, std::vector<XMLNode>& out) const;
    /// out is emptied, then receives the first child element named by tag's key
    /// (case-sensitive).
    bool FindChild(const NTagName& tag, XMLNode& out) const;
    /// The element's name; false, out emptied, when this is no element.
    bool GetName(NString& out) const;
    /// An element whose name equals key ignoring case, as NHashString::IsEqual compares.
    [[nodiscard]] bool HasNameIgnoringCase(const NHashString& key) const;

    // Building: each appends after this node's last child.
    /// The empty handle when tag's key is empty; throws NXMLException when the key is no valid
    /// XML name.
    XMLNode AddElement(const NTagName& tag);
    /// A child element holding one text node, also for an empty text; throws as AddElement.
    XMLNode AddElementWithText(const NTagName& tag, const NBaseString& text);
    XMLNode AddElementWithInt(const NTagName& tag, int value);
    /// Six significant digits.
    XMLNode AddElementWithDouble(const NTagName& tag, double value);
    XMLNode AddCDATASection(const NBaseString& text);
    bool AppendChild(const XMLNode& child);
    /// A deep copy of source (from any document) appended here; the copy.
    XMLNode AppendCopy(const XMLNode& source);
    /// A deep copy of source inserted before the node after after when that node is an element,
    /// else appended; AppendCopy when after is empty.
    XMLNode InsertCopyAfter(const XMLNode& source, const XMLNode& after);
    /// Detaches child; it stays owned by the document.
    bool RemoveChild(const XMLNode& child);
    /// Removes, in this element and every element below it, the text children made of white
    /// space only that stand beside an element child: the indentation a parsed document
    /// carries, which a pretty printer would otherwise add to.
    void RemoveIndentation();

    // Attributes, on elements.
    bool SetAttribute(const NTagName& tag, const NBaseString& text);
    bool SetAttributeInt(const NTagName& tag, int value);
    bool SetAttributeFloat(const NTagName& tag, float value);
    /// "1" or "0".
    bool SetAttributeBool(const NTagName& tag, bool value);
    /// out is emptied first; false when this is no element or has no such attribute.
    bool GetAttribute(const NTagName& tag, NString& out) const;
    bool GetLongAttribute(const NTagName& tag, NBigString& out) const;
    /// GetAttribute with the attribute's name compared to tag's key ignoring case (one of them
    /// when several names differ only in case).
    bool GetAttributeIgnoringCase(const NTagName& tag, NString& out) const;
    /// The whole value read as a number (white space around it allowed); false, value
    /// 2147483647, when the attribute is missing or is not a number.
    bool GetAttributeInt(const NTagName& tag, int& value) const;
    /// As GetAttributeInt; on failure -3.4028234663852886e38.
    bool GetAttributeDouble(const NTagName& tag, double& value) const;
    bool GetAttributeFloat(const NTagName& tag, float& value) const;
    /// Any non-zero number is true; on failure false.
    bool GetAttributeBool(const NTagName& tag, bool& value) const;

    // Text content: the text of an element is its first child.
    /// No child: out emptied, true. A text node first: its value, true. Anything else first:
    /// false, out unchanged.
    bool GetText(NString& out) const;
    /// out is emptied first, then as GetText.
    bool GetLongText(NBigString& out) const;
    /// out is emptied first; no child: true; else the first CDATA section child's text, or
    /// false when there is none.
    bool GetCDATA(NBigString& out) const;
    /// The whole text read as a number (white space around it allowed); false, value
    /// 2147483647, when there is no text or it is not a number.
    bool GetTextInt(int& value) const;
    /// As GetTextInt; on failure 1.7976931348623157e308.
    bool GetTextDouble(double& value) const;
    /// Any non-zero number is true; on failure false.
    bool GetTextBool(bool& value) const;
    /// A stored path ('\' separators become '/'); on failure out is emptied.
    bool GetTextPath(NFilePath& out) const;
    /// Replaces the first child's value, whatever its kind, or appends a text node.
    void SetText(const NBaseString& text);
    void SetTextInt(int value);
    void SetTextFloat(float value);
    void SetTextDouble(double value);

    /// The two header texts (as they are, each may be empty) followed by this node,
    /// pretty-printed in UTF-8. false, out emptied, when the library cannot write it (for
    /// example a character that XML does not allow).
    bool WriteToString(const NBaseString& declaration, const NBaseString& styleSheet,
                       NBigString& out) const;
    /// WriteToString through the XML library alone (WriteToString writes plain trees itself,
    /// byte for byte as the library does).
    bool WriteToStringByLibrary(const NBaseString& declaration, const NBaseString& styleSheet,
                                NBigString& out) const;

private:
    xercesc_3_2::DOMNode* m_node = nullptr; // not owned: the document owns its nodes
};

/// A new child "Path" of parent holding path's universal form.
XMLNode WritePathElement(XMLNode& parent, const NFilePath& path);
/// The text of node's first child "Path". A missing "Path", or one without children, gives
/// the empty path and true; false (path emptied) only when its first child is no text.
bool ReadPathElement(const XMLNode& node, NFilePath& out);

/// An element name (the library's text) equals key ignoring case, as NHashString::IsEqual
/// compares the transcoded name; a pair of non-ASCII characters is left to that comparison.
[[nodiscard]] bool NameEqualsKey(const char16_t* name, const NHashString& key);

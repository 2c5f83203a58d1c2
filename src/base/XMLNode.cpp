/*
 * Reads, builds, copies and writes XML trees held as Xerces DOM nodes, which an XMLNode reaches
 * through its pointer m_node. Texts cross between UTF-8 and the DOM's 16-bit characters in
 * XMLLibrary, and the typed getters and setters work on those texts. Building goes through
 * AppendNew and SetAttributeOf, which link nodes inside the library's implementation classes and
 * so depend on their layout; cases they do not cover go to the library's public calls. Writing
 * tries PlainTreeWriter first and gives the whole node to the library's serialiser when that gives
 * up. Methods accept a null m_node.
 */
#include "base/XMLNode.h"

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NHashString.h"
#include "base/NNumberStr.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "base/NXMLException.h"
#include "base/SystemHelpers.h"
#include "base/XMLLibrary.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/dom/impl/DOMAttrImpl.hpp>
#include <xercesc/dom/impl/DOMAttrMapImpl.hpp>
#include <xercesc/dom/impl/DOMElementImpl.hpp>
#include <xercesc/dom/impl/DOMNodeVector.hpp>
#include <xercesc/dom/impl/DOMTextImpl.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

using namespace xercesc;

// A library whose namespace is not xercesc_3_2 stops the build here. The shortcuts below rely on
// that version's classes, so they have to be checked again before this line is changed.
static_assert(std::is_same_v<xercesc::DOMNode, xercesc_3_2::DOMNode>,
              "XMLNode.h names the library's versioned namespace");

namespace
{
// What a failed read leaves in the caller's value. The returned bool is what tells failure, since
// a document may itself hold such a number.
constexpr int kFailedInt = INT_MAX;
constexpr double kFailedTextDouble = DBL_MAX;
// Lies within the float range because GetAttributeFloat narrows it to a float, which would not be
// defined for DBL_MAX.
constexpr double kFailedAttributeDouble = -double(FLT_MAX);
/// The room the library's map gives its first attribute.
constexpr XMLSize_t kFirstAttributeSlots = 10;
const NTagName& PathTag()
{
    // Made on first use, so it does not depend on the order in which the statics of different
    // files are set up.
    static const NTagName tag(NStr("Path"));
    return tag;
}

std::u16string KeyOf(const NTagName& tag)
{
    // The string is returned by value: a pointer from KeyOf(tag).c_str() is good only to the end
    // of the full expression and must not be kept.
    return XMLLibrary::ToXML(tag.GetKey().GetText());
}

NXMLException Converted(const DOMException& e)
{
    // The message is copied into our own string, so the new exception does not depend on e, which
    // ends with the catch block.
    NString message;
    XMLLibrary::FromXML(e.getMessage(), message);
    return NXMLException(message);
}

NXMLException ElementRefused(const NTagName& tag, const DOMException& e)
{
    NString reason;
    XMLLibrary::FromXML(e.getMessage(), reason);
    return NXMLException(NString(NStr("The element '"), tag.GetKey().GetText(),
                                 NStr("' can not be written: "), reason));
}

bool IsElementNode(const DOMNode* node)
{
    // Takes null, so that the result of a sibling or child call can be passed straight in.
    return node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE;
}

DOMDocument* DocumentOf(DOMNode* node)
{
    // The DOM gives a document no owner document, so asking it for one would return null.
    if (node->getNodeType() == DOMNode::DOCUMENT_NODE)
        return static_cast<DOMDocument*>(node);
    return node->getOwnerDocument();
}

/// The library's own parts of node, reached without its cross-casts, which cost more than the
/// rest of an append: for elements and plain texts, the nodes these writers make and append;
/// null for every other kind.
struct NodeParts
{
    // The owner and the state flags, such as owned and first child.
    DOMNodeImpl* node = nullptr;
    // The links to the previous and the next sibling.
    DOMChildNode* links = nullptr;
};

NodeParts PartsOf(DOMNode* node)
{
    switch (node->getNodeType())
    {
    case DOMNode::ELEMENT_NODE:
    {
        // Every element the library makes is a DOMElementImpl, every plain text a DOMTextImpl.
        auto* element = static_cast<DOMElementImpl*>(static_cast<DOMElement*>(node));
        return {&element->fNode, &element->fChild};
    }
    case DOMNode::TEXT_NODE:
    {
        auto* text = static_cast<DOMTextImpl*>(static_cast<DOMText*>(node));
        return {&text->fNode, &text->fChild};
    }
    // CDATA sections have a node type of their own and land here too. Callers must test the
    // pointers unless they know the node to be an element or a plain text.
    default:
        return {};
    }
}

/// The value of attribute as the library's getValue gives it; a value made of one text is read
/// without the library's cross-casts.
const XMLCh* ValueOf(const DOMAttr* attribute)
{
    const auto* impl = static_cast<const DOMAttrImpl*>(attribute);
    // No child, several children or a child of another kind go to getValue, which puts the value
    // together. The result stays the library's memory: callers copy or parse it at once.
    DOMNode* text = impl->fParent.fFirstChild;
    if (text != nullptr && text->getNodeType() == DOMNode::TEXT_NODE &&
        PartsOf(text).links->nextSibling == nullptr)
        return text->getNodeValue();
    return attribute->getValue();
}

/// value: an optional '-' and one to nine decimal digits, nothing else; what ReadWholeInt reads
/// from such a text.
bool ReadShortDecimal(const XMLCh* text, int& value)
{
    if (text == nullptr)
        return false;
    const bool negative = *text == u'-';
    const XMLCh* c = negative ? text + 1 : text;
    int digits = 0;
    int number = 0;
    for (; *c >= u'0' && *c <= u'9'; ++c)
    {
        // Nine digits give at most 999,999,999, which an int holds; ten could overflow. A longer
        // number is turned down here and left to ReadWholeInt.
        if (++digits > 9)
            return false;
        number = 10 * number + int(*c - u'0');
    }
    // "-42" passes with two digits. "-" has none, while "+5" and " 5" stop at their first
    // character and "5 " at its last; value is untouched for these.
    if (digits == 0 || *c != 0)
        return false;
    value = negative ? -number : number;
    return true;
}

/// Appends child, made just now by parent's document and not yet placed, below parent.
/// Below a writable element the library's checked append only proves what holds here (same
/// document, no parent yet, no cycle, an element may hold it; no ranges are ever made) and
/// walks every ancestor to do so: the larger part of building a big tree. The links are set
/// as the library's unchecked append (the one its own parser uses) sets them; the change count
/// it leaves alone is what the library's cached element lists check, so it is advanced here.
void AppendNew(DOMNode* parent, DOMNode* child)
{
    // A document as parent takes the checked append at the end, which throws for what a document
    // cannot hold, such as a second root element.
    if (parent->getNodeType() == DOMNode::ELEMENT_NODE)
    {
        auto* element = static_cast<DOMElementImpl*>(static_cast<DOMElement*>(parent));
        if (!element->fNode.isReadOnly())
        {
            DOMNode* first = element->fParent.fFirstChild;
            const NodeParts added = PartsOf(child);
            const NodeParts head = first != nullptr ? PartsOf(first) : NodeParts{};
            // The first child's back link leads to the last child, so an append costs the same
            // however many children there are.
            const NodeParts last = head.links != nullptr ? PartsOf(head.links->previousSibling)
                                                         : NodeParts{};
            // When the new child, the first or the last one is of a kind PartsOf does not cover,
            // the library does the linking.
            if (added.node == nullptr || (first != nullptr && last.links == nullptr))
            {
                (void)element->fParent.appendChildFast(child);
            }
            else
            {
                // fOwnerNode means the parent only once the owned flag is set; before that it is
                // the document. The two have to change together.
                added.node->fOwnerNode = parent;
                added.node->isOwned(true);
                if (first != nullptr)
                {
                    // With children A and B and a new C: B's next becomes C, C's previous becomes
                    // B, A's previous becomes C. The last two steps must keep their order, or C
                    // would be linked back to itself.
                    last.links->nextSibling = child;
                    added.links->previousSibling = head.links->previousSibling;
                    head.links->previousSibling = child;
                }
                else
                {
                    // The first child's previous sibling is the last child.
                    element->fParent.fFirstChild = child;
                    added.node->isFirstChild(true);
                    added.links->previousSibling = child;
                }
            }
            element->fParent.changed();
            return;
        }
    }
    parent->appendChild(child);
}

/// The list of an attribute map's nodes, which the library keeps for its own classes.
struct AttributeMapNodes : DOMAttrMapImpl
{
    // The list is a protected member. A member pointer named through a derived class may reach it
    // and applies to any DOMAttrMapImpl, so map need not be an AttributeMapNodes.
    static DOMNodeVector* Of(DOMAttrMapImpl* map) { return map->*(&AttributeMapNodes::fNodes); }
};

/// Sets element's attribute name to value as the library's setAttribute does; an attribute the
/// element does not hold yet is made, given its text and put in the element's map (kept sorted
/// by name by the library) without the library's cross-casts.
void SetAttributeOf(DOMElement* element, const XMLCh* name, const XMLCh* value)
{
    auto* impl = static_cast<DOMElementImpl*>(element);
    DOMAttrMapImpl* map = impl->fAttributes;
    // An attribute already held gets its new value from the library, and a read-only element goes
    // there to be refused with the library's own exception.
    if (impl->fNode.isReadOnly() || map == nullptr || map->getNamedItem(name) != nullptr)
    {
        element->setAttribute(name, value);
        return;
    }
    DOMDocument* document = impl->fParent.fOwnerDocument;
    // A name XML does not allow throws here, before anything has been linked to the element.
    DOMAttr* attribute = document->createAttribute(name);
    auto* attributeImpl = static_cast<DOMAttrImpl*>(attribute);
    DOMNode* text = document->createTextNode(value);
    const NodeParts parts = PartsOf(text);
    parts.node->fOwnerNode = attribute;
    parts.node->isOwned(true);
    parts.node->isFirstChild(true);
    parts.links->previousSibling = text; // the only child is also the last
    attributeImpl->fParent.fFirstChild = text;
    attributeImpl->fNode.isSpecified(true);
    attributeImpl->fParent.changed();
    // Has to come before the list is used below, since an element without attributes may not have
    // one yet.
    map->reserve(kFirstAttributeSlots);
    // What the library's setNamedItemFast does, without its cross-cast to the node's parts.
    attributeImpl->fNode.fOwnerNode = element;
    attributeImpl->fNode.isOwned(true);
    // The name is known to be absent, so the result is -1 minus the place where it belongs. In a
    // map holding "a" and "c", "b" gives -2, and -1 - (-2) = 1 puts it between them.
    const int point = map->findNamePoint(name);
    AttributeMapNodes::Of(map)->insertElementAt(attribute, XMLSize_t(-1 - point));
}

/// Whether the library's import of attribute would make what setAttribute makes: a specified
/// attribute without namespace holding one text at most.
bool IsPlainAttribute(const DOMAttr* attribute)
{
    // In the DOM a null local name marks a node made by the calls that know no namespaces; CopyOf
    // tests elements the same way.
    if (!attribute->getSpecified() || attribute->getLocalName() != nullptr)
        return false;
    const DOMNode* text = attribute->getFirstChild();
    return text == nullptr ||
           (text->getNodeType() == DOMNode::TEXT_NODE && text->getNextSibling() == nullptr);
}

/// A copy of source (of any document) made by document, not yet placed: elements without
/// namespace and plain texts are made and linked here, as the library's deep import makes
/// them but with the unchecked append; every other node is imported by the library.
DOMNode* CopyOf(DOMDocument* document, const DOMNode* source)
{
    if (source->getNodeType() == DOMNode::TEXT_NODE)
        return document->createTextNode(source->getNodeValue());
    if (source->getNodeType() != DOMNode::ELEMENT_NODE || source->getLocalName() != nullptr)
        return document->importNode(source, true);
    const DOMNamedNodeMap* attributes = source->getAttributes();
    const XMLSize_t count = attributes != nullptr ? attributes->getLength() : 0;
    // The attributes are checked before the copy is begun: one that is not plain sends the element
    // with everything below it to the library, and no half-made copy is left.
    for (XMLSize_t i = 0; i < count; ++i)
        if (!IsPlainAttribute(static_cast<const DOMAttr*>(attributes->item(i))))
            return document->importNode(source, true);
    DOMElement* copy = document->createElement(source->getNodeName());
    for (XMLSize_t i = 0; i < count; ++i)
    {
        const auto* attribute = static_cast<const DOMAttr*>(attributes->item(i));
        SetAttributeOf(copy, attribute->getName(), ValueOf(attribute));
    }
    // Each child is complete before it is linked, with one level of recursion for each level of
    // the tree. The copy is not yet part of any tree, so a node can be copied below itself without
    // the walk meeting its own output.
    for (const DOMNode* child = source->getFirstChild(); child != nullptr;
         child = child->getNextSibling())
        AppendNew(copy, CopyOf(document, child));
    return copy;
}

bool HasName(const DOMNode* node, const std::u16string& key)
{
    // Compares exactly, letter case included, unlike NameEqualsKey.
    return IsElementNode(node) && XMLString::equals(node->getNodeName(), key.c_str());
}

void Append(NDynamicArray<XMLNode*>& out, DOMNode* node)
{
    // Once added, the handle belongs to the array; one the array refuses is still ours to delete.
    auto* handle = new XMLNode(node);
    if (!out.Add(handle))
        delete handle;
}

/// The whole text is one decimal number, with white space around it at most.
bool ReadWholeInt(const NBaseString& text, int& value)
{
    TRange<int> read;
    // value may be changed even when the result is false, as for "42x": the number is read first
    // and the rest checked after. Callers then put the failure value in.
    if (!text.ToInt(0, value, &read))
        return false;
    // For "42 " the number ends at index 1, and skipping blanks from 2 reaches the length 3:
    // accepted. For "42x" the skip stays at 2, short of 3.
    return text.SkipWhitespace(read.last + 1) >= text.GetLength();
}

/// As ReadWholeInt for a finite real.
bool ReadWholeDouble(const NBaseString& text, double& value)
{
    TRange<int> read;
    if (!text.ToDouble(0, value, &read) || !std::isfinite(value))
        return false;
    return text.SkipWhitespace(read.last + 1) >= text.GetLength();
}

/// Reports the serialiser's problems on the standard error stream and lets it go on.
class DOMPrintErrorHandler : public DOMErrorHandler
{
public:
    bool handleError(const DOMError& error) override
    {
        const DOMError::ErrorSeverity severity = error.getSeverity();
        if (severity == DOMError::DOM_SEVERITY_WARNING)
            std::fputs("\nWarning Message: ", stderr);
        else if (severity == DOMError::DOM_SEVERITY_ERROR)
            std::fputs("\nError Message: ", stderr);
        else
            std::fputs("\nFatal Message: ", stderr);
        NString message;
        XMLLibrary::FromXML(error.getMessage(), message);
        std::fwrite(message.GetText(), 1, std::size_t(message.GetLength()), stderr);
        std::fputs("\n", stderr);
        return true;
    }
};

void SetIfPossible(DOMConfiguration& configuration, const XMLCh* name, bool value)
{
    // Setting a parameter the library does not support throws, which would end the whole write
    // over a mere option.
    if (configuration.canSetParameter(name, value))
        configuration.setParameter(name, value);
}

/// node as pretty-printed UTF-8 into target; false when the library refuses.
bool Serialise(const DOMNode* node, MemBufFormatTarget& target)
{
    static const XMLCh kLS[] = u"LS";
    static const XMLCh kUTF8[] = u"UTF-8";
    auto* implementation =
        static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(kLS));
    if (implementation == nullptr)
        return false;
    // Both objects must be released by hand. The exceptions caught below lead on to the releases,
    // so nothing between here and there may return early.
    DOMLSSerializer* serializer = implementation->createLSSerializer();
    DOMLSOutput* output = implementation->createLSOutput();
    // The serialiser keeps a pointer to the handler, which must therefore live until the write is
    // over.
    DOMPrintErrorHandler errorHandler;
    bool done = false;
    try
    {
        output->setEncoding(kUTF8);
        output->setByteStream(&target);
        DOMConfiguration& configuration = *serializer->getDomConfig();
        configuration.setParameter(XMLUni::fgDOMErrorHandler, &errorHandler);
        SetIfPossible(configuration, XMLUni::fgDOMWRTXercesPrettyPrint, false);
        SetIfPossible(configuration, XMLUni::fgDOMWRTSplitCdataSections, false);
        SetIfPossible(configuration, XMLUni::fgDOMWRTDiscardDefaultContent, true);
        SetIfPossible(configuration, XMLUni::fgDOMWRTFormatPrettyPrint, true);
        SetIfPossible(configuration, XMLUni::fgDOMWRTWhitespaceInElementContent, true);
        SetIfPossible(configuration, XMLUni::fgDOMWRTBOM, true);
        done = serializer->write(node, output);
    }
    catch (const OutOfMemoryException&)
    {
        done = false;
    }
    catch (const XMLException&)
    {
        done = false; // an encoding without a transcoder
    }
    catch (const DOMException&)
    {
        // A character XML cannot hold, or "]]>" inside a CDATA section: the text written so
        // far would not read back.
        done = false;
    }
    output->release();
    serializer->release();
    return done;
}

/// Writes elements as Serialise does, without the library, while every name, attribute and
/// text is plain ASCII (printable characters, tab and line feed) and every element holds
/// nothing, one text (empty or not, not ending in a blank), or elements only; anything else
/// makes it give up.
class PlainTreeWriter
{
public:
    explicit PlainTreeWriter(std::string& out) : m_out(out) {}

    // Writes node and what is below it, each element on a new line with two blanks for each level,
    // so one at depth 2 starts after a line break and four blanks. A false result may leave part
    // of the tree in m_out, which the caller must throw away.
    bool Element(DOMNode* node, std::size_t depth)
    {
        // Deep trees are left to the library, as are names with a prefix or a namespace.
        if (depth > kMaxDepth || node->getNodeType() != DOMNode::ELEMENT_NODE ||
            node->getNamespaceURI() != nullptr)
            return false;
        // The library's parts are read without its cross-casts, as PartsOf does.
        auto* element = static_cast<DOMElementImpl*>(static_cast<DOMElement*>(node));
        const XMLCh* name = element->getNodeName();
        if (!IsPlainName(name))
            return false;
        // The first element begins with a line break as well; WriteToString skips that one
        // character.
        m_out += '\n';
        m_out.append(2 * depth, ' ');
        m_out += '<';
        AppendName(name);
        if (const DOMAttrMapImpl* attributes = element->fAttributes)
            for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
                if (!Attribute(attributes->item(i)))
                    return false;
        DOMNode* child = element->fParent.fFirstChild;
        // No child at all gives the short form. An element holding an empty text goes on below and
        // gets a start and an end tag.
        if (child == nullptr)
        {
            m_out += "/>";
            return true;
        }
        m_out += '>';
        if (child->getNodeType() == DOMNode::TEXT_NODE)
        {
            // Blanks ending a text change the library's indentation of what follows.
            const XMLCh* text = child->getNodeValue();
            const std::size_t length = text != nullptr ? std::char_traits<XMLCh>::length(text) : 0;
            // A text with a sibling is mixed content, which is left to the library. A null value
            // counts as an empty text.
            if (PartsOf(child).links->nextSibling != nullptr ||
                (length > 0 && (text[length - 1] == u' ' || text[length - 1] == u'\t' ||
                                text[length - 1] == u'\n' || text[length - 1] == u'\r')) ||
                (text != nullptr && !AppendText(text, false)))
                return false;
        }
        else
        {
            // A text, comment or CDATA section among the elements fails the type test of the inner
            // call, and that failure ends the whole plain writing.
            while (child != nullptr)
            {
                if (!Element(child, depth + 1))
                    return false;
                // The child has just been written as an element, so its links are not null.
                child = PartsOf(child).links->nextSibling;
            }
            m_out += '\n';
            m_out.append(2 * depth, ' ');
        }
        m_out += "</";
        AppendName(name);
        m_out += '>';
        return true;
    }

private:
    // The root has depth 0, so up to 65 nested levels are written here, which also bounds the
    // recursion. This is a limit of its own, apart from XMLLibrary::kMaxDepth.
    static constexpr std::size_t kMaxDepth = 64;

    static bool IsNameStart(XMLCh c)
    {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    }

    static bool IsPlainName(const XMLCh* name)
    {
        // Digits, '-' and '.' may follow but not start a name. An empty name fails here, its first
        // character being the closing zero. A colon is accepted nowhere, which turns away names
        // with a prefix.
        if (name == nullptr || !IsNameStart(*name))
            return false;
        for (; *name != 0; ++name)
            if (!IsNameStart(*name) && !(*name >= u'0' && *name <= u'9') && *name != u'-' &&
                *name != u'.')
                return false;
        return true;
    }

    /// name, checked plain.
    void AppendName(const XMLCh* name)
    {
        // Each 16-bit character becomes one byte, which loses nothing only because IsPlainName has
        // passed the name.
        const std::size_t length = std::char_traits<XMLCh>::length(name);
        const std::size_t at = m_out.size();
        m_out.resize(at + length);
        std::copy(name, name + length, m_out.begin() + std::ptrdiff_t(at));
    }

    bool Attribute(DOMNode* node)
    {
        if (node == nullptr || node->getNodeType() != DOMNode::ATTRIBUTE_NODE ||
            node->getNamespaceURI() != nullptr)
            return false;
        auto* attribute = static_cast<DOMAttrImpl*>(static_cast<DOMAttr*>(node));
        // An attribute that is not specified is a default value, and whether to write those is
        // left to the library's settings.
        if (!attribute->fNode.isSpecified() || !IsPlainName(attribute->getNodeName()))
            return false;
        m_out += ' ';
        AppendName(attribute->getNodeName());
        m_out += "=\"";
        // The value is its one text, as the library reads it; any other make-up goes its way.
        DOMNode* text = attribute->fParent.fFirstChild;
        if (text != nullptr && text->getNodeType() == DOMNode::TEXT_NODE &&
            PartsOf(text).links->nextSibling == nullptr)
        {
            if (!AppendText(text, true))
                return false;
        }
        else if (text != nullptr)
        {
            // getNodeValue joins the pieces of such a value. An attribute without any child skips
            // both branches and is written with an empty value.
            const XMLCh* value = attribute->getNodeValue();
            if (value != nullptr && !AppendText(value, true))
                return false;
        }
        m_out += '"';
        return true;
    }

    bool AppendText(const DOMNode* text, bool attribute)
    {
        const XMLCh* value = text->getNodeValue();
        return value == nullptr || AppendText(value, attribute);
    }

    /// text escaped as the library escapes texts and attribute values.
    bool AppendText(const XMLCh* text, bool attribute)
    {
        const std::size_t length = std::char_traits<XMLCh>::length(text);
        const std::size_t at = m_out.size();
        // Six is the length of the longest escape below, that of the quotation mark. put writes
        // through a bare pointer without a bounds check, so a longer escape needs a larger factor,
        // and m_out must not grow again before the final resize.
        m_out.resize(at + 6 * length); // room for every character escaped
        char* out = m_out.data() + at;
        const auto put = [&out](std::string_view escape)
        {
            std::memcpy(out, escape.data(), escape.size());
            out += escape.size();
        };
        for (const XMLCh* c = text; c != text + length; ++c)
        {
            // Tab and line feed are handled below; a carriage return, another control character,
            // DEL or anything beyond ASCII gives up.
            if (*c >= 0x20 && *c < 0x7F)
            {
                if (*c == u'&')
                    put("&amp;");
                else if (*c == u'<')
                    put("&lt;");
                else if (*c == u'>' && !attribute)
                    put("&gt;");
                else if (*c == u'"' && attribute)
                    put("&quot;");
                else
                    *out++ = char(*c);
            }
            else if (*c == u'\t' || *c == u'\n')
            {
                // A parser turns a bare tab or line feed in an attribute value into a blank, so
                // there they are written as character references; in a text they stay as they are.
                if (attribute)
                    put(*c == u'\t' ? "&#x9;" : "&#xA;");
                else
                    *out++ = char(*c);
            }
            else
                return false;
        }
        // Cuts off the unused room: "a&b" is given 18 characters and fills 7.
        m_out.resize(std::size_t(out - m_out.data()));
        return true;
    }

    std::string& m_out;
};
} // namespace

bool NameEqualsKey(const char16_t* name, const NHashString& key)
{
    // ASCII is compared character by character without regard to case and without making a string,
    // which is what keeps a search through many names cheap.
    const NString& text = key.GetText();
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i)
    {
        const char16_t c = name[i];
        const char k = text[i];
        // The name ends before the key, as "Pat" does against "Path". Returning here also keeps
        // the loop from reading beyond the name's closing zero.
        if (c == 0)
            return false;
        // From the first character beyond ASCII the key's UTF-8 bytes and the name's 16-bit units
        // no longer run in step, so the whole name is converted and compared as a key.
        if (c >= 0x80 && static_cast<unsigned char>(k) >= 0x80)
        {
            NString transcoded;
            XMLLibrary::FromXML(name, transcoded);
            return NHashString(transcoded).IsEqual(key);
        }
        // A character beyond ASCII on one side only can not match; the test of c also keeps the
        // narrowing to char within ASCII.
        if (c >= 0x80 || CharToUpper(char(c)) != CharToUpper(k))
            return false;
    }
    // The whole key has matched, so the name must end here too: "Paths" is not "Path".
    return name[length] == 0;
}

bool XMLNode::IsElement() const
{
    if (m_node == nullptr)
        return false;
    // A document counts as well, so that children can be listed and searched from the top. Methods
    // that need a name or attributes ask IsElementNode, which leaves documents out.
    const DOMNode::NodeType type = m_node->getNodeType();
    return type == DOMNode::ELEMENT_NODE || type == DOMNode::DOCUMENT_NODE;
}

void XMLNode::GetParent(XMLNode& out) const
{
    out.m_node = m_node != nullptr ? m_node->getParentNode() : nullptr;
}

bool XMLNode::GetFirstChild(XMLNode& out) const
{
    if (!IsElement())
        return false;
    // Nodes of any kind count, texts and comments included. When this node is neither element nor
    // document, the return above leaves out as it was.
    out.m_node = m_node->getFirstChild();
    return out.m_node != nullptr;
}

void XMLNode::GetNextSibling(XMLNode& out) const
{
    // The sibling is fetched before out is set, so a loop may step one handle along by passing it
    // to itself.
    out.m_node = m_node != nullptr ? m_node->getNextSibling() : nullptr;
}

void XMLNode::GetChildren(NDynamicArray<XMLNode*>& out) const
{
    // The old handles go first, so out never mixes two results and is empty when this node can
    // have no children.
    out.DeleteAll();
    if (!IsElement())
        return;
    for (DOMNode* child = m_node->getFirstChild(); child != nullptr;
         child = child->getNextSibling())
        if (IsElementNode(child))
            Append(out, child);
}

void XMLNode::GetChildrenNamed(const NTagName& tag, bool deep, NDynamicArray<XMLNode*>& out) const
{
    out.DeleteAll();
    if (!IsElement())
        return;
    const std::u16string key = KeyOf(tag);
    if (!deep)
    {
        for (DOMNode* child = m_node->getFirstChild(); child != nullptr;
             child = child->getNextSibling())
            if (HasName(child, key))
                Append(out, child);
        return;
    }
    // The search belongs to documents and elements, not to DOMNode, so the node type picks the
    // cast; IsElement has left just these two kinds. It finds descendants at any depth, in
    // document order, but not this node itself.
    const DOMNodeList* found =
        m_node->getNodeType() == DOMNode::DOCUMENT_NODE
            ? static_cast<DOMDocument*>(m_node)->getElementsByTagName(key.c_str())
            : static_cast<DOMElement*>(m_node)->getElementsByTagName(key.c_str());
    // The list is the library's: it follows changes of the tree and is not deleted here.
    const XMLSize_t count = found->getLength();
    for (XMLSize_t i = 0; i < count; ++i)
        Append(out, found->item(i));
}

void XMLNode::GetChildrenNamed(const NTagName& tag, std::vector<XMLNode>& out) const
{
    // Finds direct children only, and holds the handles by value, so the caller has nothing to
    // delete.
    out.clear();
    if (!IsElement())
        return;
    const std::u16string key = KeyOf(tag);
    for (DOMNode* child = m_node->getFirstChild(); child != nullptr;
         child = child->getNextSibling())
        if (HasName(child, key))
            out.emplace_back(child);
}

bool XMLNode::FindChild(const NTagName& tag, XMLNode& out) const
{
    // Cleared first, so that a search without result leaves no old node behind. For the same
    // reason out must not be this handle itself.
    out.m_node = nullptr;
    if (!IsElement())
        return false;
    const std::u16string key = KeyOf(tag);
    for (DOMNode* child = m_node->getFirstChild(); child != nullptr;
         child = child->getNextSibling())
    {
        if (HasName(child, key))
        {
            out.m_node = child;
            return true;
        }
    }
    return false;
}

bool XMLNode::GetName(NString& out) const
{
    if (!IsElementNode(m_node))
    {
        out.Clear();
        return false;
    }
    XMLLibrary::FromXML(m_node->getNodeName(), out);
    return true;
}

bool XMLNode::HasNameIgnoringCase(const NHashString& key) const
{
    return IsElementNode(m_node) && NameEqualsKey(m_node->getNodeName(), key);
}

XMLNode XMLNode::AddElement(const NTagName& tag)
{
    // An empty handle comes back here without an exception, and adding below it does nothing
    // either. Only a refusal by the library throws.
    if (m_node == nullptr || tag.GetKey().IsEmpty())
        return XMLNode();
    try
    {
        DOMElement* element = DocumentOf(m_node)->createElement(KeyOf(tag).c_str());
        AppendNew(m_node, element);
        return XMLNode(element);
    }
    catch (const DOMException& e)
    {
        // Dropping the element would silently lose everything written below it.
        throw ElementRefused(tag, e);
    }
}

XMLNode XMLNode::AddElementWithText(const NTagName& tag, const NBaseString& text)
{
    if (m_node == nullptr || tag.GetKey().IsEmpty())
        return XMLNode();
    try
    {
        DOMDocument* document = DocumentOf(m_node);
        DOMElement* element = document->createElement(KeyOf(tag).c_str());
        // The text goes in before the element joins the tree, so a refusal leaves no half-made
        // element there. An empty text gets its node too, which has the element written with a
        // start and an end tag where AddElement alone gives the short form.
        AppendNew(element, document->createTextNode(XMLLibrary::ToXMLText(text).c_str()));
        AppendNew(m_node, element);
        return XMLNode(element);
    }
    catch (const DOMException& e)
    {
        throw ElementRefused(tag, e);
    }
}

XMLNode XMLNode::AddElementWithInt(const NTagName& tag, int value)
{
    return AddElementWithText(tag, NNumberStr(value, 0));
}

XMLNode XMLNode::AddElementWithDouble(const NTagName& tag, double value)
{
    return AddElementWithText(tag, NNumberStr(value, 6, 3));
}

XMLNode XMLNode::AddCDATASection(const NBaseString& text)
{
    if (m_node == nullptr)
        return XMLNode();
    try
    {
        DOMCDATASection* section =
            DocumentOf(m_node)->createCDATASection(XMLLibrary::ToXMLText(text).c_str());
        // PartsOf does not cover CDATA sections, so this is the library's checked append.
        m_node->appendChild(section);
        return XMLNode(section);
    }
    catch (const DOMException&)
    {
        // Unlike in AddElement, a refusal is told by the empty handle alone.
        return XMLNode();
    }
}

bool XMLNode::AppendChild(const XMLNode& child)
{
    if (m_node == nullptr || child.m_node == nullptr)
        return false;
    try
    {
        // The DOM moves the node: it leaves its old parent first. A node of another document is
        // refused and throws; AppendCopy is the way to bring one over.
        m_node->appendChild(child.m_node);
    }
    catch (const DOMException& e)
    {
        throw Converted(e);
    }
    return true;
}

XMLNode XMLNode::AppendCopy(const XMLNode& source)
{
    // An empty handle as the place means the end of the children.
    return InsertCopyAfter(source, XMLNode());
}

XMLNode XMLNode::InsertCopyAfter(const XMLNode& source, const XMLNode& after)
{
    if (m_node == nullptr || source.m_node == nullptr)
        return XMLNode();
    try
    {
        DOMNode* copy = CopyOf(DocumentOf(m_node), source.m_node);
        // The copy is put before the next sibling only when that is an element. With no place
        // given, nothing after it, or a text such as indentation following, it goes to the end. A
        // place below another parent makes the library refuse, which gives an empty handle.
        DOMNode* next = after.m_node != nullptr ? after.m_node->getNextSibling() : nullptr;
        if (IsElementNode(next))
            m_node->insertBefore(copy, next);
        else
            m_node->appendChild(copy);
        return XMLNode(copy);
    }
    catch (const DOMException&)
    {
        return XMLNode();
    }
}

void XMLNode::RemoveIndentation()
{
    if (!IsElementNode(m_node))
        return;
    // Blank texts are indentation only beside elements. An element holding just " " has that blank
    // as its content and keeps it, so the children are looked through once before any is removed.
    bool hasElement = false;
    for (DOMNode* child = m_node->getFirstChild(); child != nullptr;
         child = child->getNextSibling())
        hasElement = hasElement || child->getNodeType() == DOMNode::ELEMENT_NODE;
    DOMNode* child = m_node->getFirstChild();
    while (child != nullptr)
    {
        // Fetched before the child may be removed, since a removed node no longer leads to its
        // sibling.
        DOMNode* next = child->getNextSibling();
        if (child->getNodeType() == DOMNode::ELEMENT_NODE)
            XMLNode(child).RemoveIndentation();
        else if (hasElement && child->getNodeType() == DOMNode::TEXT_NODE)
        {
            // An empty or null value never enters the loop and so counts as blank.
            bool blank = true;
            for (const XMLCh* c = child->getNodeValue(); c != nullptr && *c != 0 && blank; ++c)
                blank = *c == u' ' || *c == u'\t' || *c == u'\n' || *c == u'\r';
            // removeChild only takes the node out of the tree; release gives its memory back to
            // the document.
            if (blank)
                m_node->removeChild(child)->release();
        }
        child = next;
    }
}

bool XMLNode::RemoveChild(const XMLNode& child)
{
    if (m_node == nullptr || child.m_node == nullptr)
        return false;
    try
    {
        // The node is taken out but not released, so the caller's handle still works and can be
        // appended again within the same document. A node that is not a child of this one throws.
        m_node->removeChild(child.m_node);
    }
    catch (const DOMException& e)
    {
        throw Converted(e);
    }
    return true;
}

bool XMLNode::SetAttribute(const NTagName& tag, const NBaseString& text)
{
    if (!IsElementNode(m_node))
        return false;
    try
    {
        SetAttributeOf(static_cast<DOMElement*>(m_node), KeyOf(tag).c_str(),
                       XMLLibrary::ToXMLText(text).c_str());
    }
    catch (const DOMException& e)
    {
        throw Converted(e);
    }
    return true;
}

bool XMLNode::SetAttributeInt(const NTagName& tag, int value)
{
    if (!IsElementNode(m_node))
        return false;
    // The digits as NNumberStr writes them, widened on the stack.
    char digits[16];
    // Can not run out of room: the longest int, -2147483648, has 11 characters. to_chars writes no
    // closing zero, hence the extra place in text and the zero set by hand.
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    const std::size_t length = std::size_t(end.ptr - digits);
    XMLCh text[sizeof digits + 1];
    for (std::size_t i = 0; i < length; ++i)
        text[i] = XMLCh(digits[i]);
    text[length] = 0;
    try
    {
        SetAttributeOf(static_cast<DOMElement*>(m_node), KeyOf(tag).c_str(), text);
    }
    catch (const DOMException& e)
    {
        throw Converted(e);
    }
    return true;
}

bool XMLNode::SetAttributeFloat(const NTagName& tag, float value)
{
    return SetAttribute(tag, NNumberStr(double(value), 6, 3));
}

bool XMLNode::SetAttributeBool(const NTagName& tag, bool value)
{
    // Written as numbers because GetAttributeBool reads the value back through GetAttributeInt.
    return SetAttribute(tag, NStr(value ? "1" : "0"));
}

bool XMLNode::GetAttribute(const NTagName& tag, NString& out) const
{
    out.Clear();
    if (!IsElementNode(m_node))
        return false;
    const DOMAttr* attribute =
        static_cast<const DOMElement*>(m_node)->getAttributeNode(KeyOf(tag).c_str());
    // An absent attribute gives false; one that is present but empty gives true with an empty
    // text.
    if (attribute == nullptr)
        return false;
    XMLLibrary::FromXML(ValueOf(attribute), out);
    return true;
}

bool XMLNode::GetAttributeIgnoringCase(const NTagName& tag, NString& out) const
{
    out.Clear();
    if (!IsElementNode(m_node))
        return false;
    const DOMNamedNodeMap* attributes = m_node->getAttributes();
    const XMLSize_t count = attributes != nullptr ? attributes->getLength() : 0;
    // Looks at the attributes in the map's order and takes the first match, which decides when two
    // names differ only in case.
    for (XMLSize_t i = 0; i < count; ++i)
    {
        const DOMNode* attribute = attributes->item(i);
        if (NameEqualsKey(attribute->getNodeName(), tag.GetKey()))
        {
            XMLLibrary::FromXML(ValueOf(static_cast<const DOMAttr*>(attribute)), out);
            return true;
        }
    }
    return false;
}

bool XMLNode::GetLongAttribute(const NTagName& tag, NBigString& out) const
{
    return GetAttribute(tag, out);
}

bool XMLNode::GetAttributeInt(const NTagName& tag, int& value) const
{
    // Most values are short plain numbers: read without a copy of the text.
    if (IsElementNode(m_node))
        if (const DOMAttr* attribute =
                static_cast<const DOMElement*>(m_node)->getAttributeNode(KeyOf(tag).c_str()))
            if (ReadShortDecimal(ValueOf(attribute), value))
                return true;
    // Takes what the short way turned down: blanks around the number or ten digits, as in
    // 2147483647. A missing attribute also comes here and fails in GetAttribute.
    NString text;
    if (GetAttribute(tag, text) && ReadWholeInt(text, value))
        return true;
    value = kFailedInt;
    return false;
}

bool XMLNode::GetAttributeDouble(const NTagName& tag, double& value) const
{
    NString text;
    if (GetAttribute(tag, text) && ReadWholeDouble(text, value))
        return true;
    value = kFailedAttributeDouble;
    return false;
}

bool XMLNode::GetAttributeFloat(const NTagName& tag, float& value) const
{
    double wide = 0;
    // A real beyond the float range is no float: narrowing it would not be defined.
    if (GetAttributeDouble(tag, wide) && std::fabs(wide) <= double(FLT_MAX))
    {
        value = float(wide);
        return true;
    }
    // Reached for a missing or unreadable attribute and for a value such as 1e39, above the
    // largest float of about 3.4e38.
    value = float(kFailedAttributeDouble);
    return false;
}

bool XMLNode::GetAttributeBool(const NTagName& tag, bool& value) const
{
    int number = 0;
    const bool read = GetAttributeInt(tag, number);
    // Any number but 0 is true. A text that is no whole number, such as "true", gives false both
    // as the value and as the result.
    value = read && number != 0;
    return read;
}

bool XMLNode::GetText(NString& out) const
{
    // Only the first child is read. An empty handle or a node without children gives true with an
    // empty text; a first child of another kind gives false and leaves out as it was.
    const DOMNode* first = m_node != nullptr ? m_node->getFirstChild() : nullptr;
    if (first == nullptr)
    {
        out.Clear();
        return true;
    }
    if (first->getNodeType() != DOMNode::TEXT_NODE)
        return false;
    XMLLibrary::FromXML(first->getNodeValue(), out);
    return true;
}

bool XMLNode::GetLongText(NBigString& out) const
{
    out.Clear();
    const DOMNode* first = m_node != nullptr ? m_node->getFirstChild() : nullptr;
    if (first == nullptr || first->getNodeType() != DOMNode::TEXT_NODE)
        return GetText(out);
    // A plain ASCII text is narrowed into the string's own buffer, which keeps its room from
    // one text to the next.
    const XMLCh* text = first->getNodeValue();
    std::size_t length = 0;
    while (text != nullptr && text[length] != 0 && text[length] < 0x80)
        ++length;
    // A character beyond ASCII, a null value, a length an int can not take or a refused buffer
    // sends the text to GetText, which starts again from the node.
    if (text == nullptr || text[length] != 0 || length > std::size_t(INT_MAX - 1) ||
        !out.SetLength(int(length), false))
        return GetText(out);
    // Each unit counted above is below 0x80 and so is its own UTF-8 byte.
    char* buffer = out.GetBuffer();
    for (std::size_t i = 0; i < length; ++i)
        buffer[i] = char(text[i]);
    return true;
}

bool XMLNode::GetCDATA(NBigString& out) const
{
    out.Clear();
    const DOMNode* child = m_node != nullptr ? m_node->getFirstChild() : nullptr;
    if (child == nullptr)
        return true;
    // Texts before the section, such as indentation, are passed over, and only the first section
    // is read. Children without any section give false, while no children at all gave true above.
    for (; child != nullptr; child = child->getNextSibling())
    {
        if (child->getNodeType() == DOMNode::CDATA_SECTION_NODE)
        {
            NString text;
            XMLLibrary::FromXML(child->getNodeValue(), text);
            return out.Append(text);
        }
    }
    return false;
}

bool XMLNode::GetTextInt(int& value) const
{
    NString text;
    // An element without text fails here although GetText accepts it, because an empty text holds
    // no number.
    if (GetText(text) && ReadWholeInt(text, value))
        return true;
    value = kFailedInt;
    return false;
}

bool XMLNode::GetTextDouble(double& value) const
{
    NString text;
    if (GetText(text) && ReadWholeDouble(text, value))
        return true;
    // Not the value GetAttributeDouble leaves on failure: here it is DBL_MAX, there -FLT_MAX.
    value = kFailedTextDouble;
    return false;
}

bool XMLNode::GetTextBool(bool& value) const
{
    int number = 0;
    const bool read = GetTextInt(number);
    value = read && number != 0;
    return read;
}

bool XMLNode::GetTextPath(NFilePath& out) const
{
    NString text;
    if (!GetText(text))
    {
        // Reset, so that a failed read does not leave the caller with the path from before.
        out = NFilePath();
        return false;
    }
    out.SetStoredText(text);
    return true;
}

void XMLNode::SetText(const NBaseString& text)
{
    if (m_node == nullptr)
        return;
    const std::u16string value = XMLLibrary::ToXMLText(text);
    try
    {
        // Changes the first child, the one GetText reads, and leaves any others alone. This suits
        // nodes holding one text: the DOM ignores a new value for an element.
        if (DOMNode* first = m_node->getFirstChild())
            first->setNodeValue(value.c_str());
        else
            AppendNew(m_node, DocumentOf(m_node)->createTextNode(value.c_str()));
    }
    catch (const DOMException& e)
    {
        throw Converted(e);
    }
}

void XMLNode::SetTextInt(int value)
{
    SetText(NNumberStr(value, 0));
}

void XMLNode::SetTextFloat(float value)
{
    SetText(NNumberStr(double(value), 6, 3));
}

void XMLNode::SetTextDouble(double value)
{
    SetText(NNumberStr(value, 6, 3));
}

bool XMLNode::WriteToString(const NBaseString& declaration, const NBaseString& styleSheet,
                            NBigString& out) const
{
    out.Clear();
    if (m_node == nullptr)
        return false;
    std::string plain;
    plain.reserve(4096);
    // A document node is no element and goes straight to the library. For a tree it accepts, the
    // plain writer must give what the library would, or one character beyond ASCII would change
    // the layout of the whole output.
    if (PlainTreeWriter(plain).Element(m_node, 0))
    {
        // The + 1 skips the line break that Element writes first, so the headers run straight into
        // the node. After a success plain holds at least that break, so the length can not become
        // negative.
        if (plain.size() <= std::size_t(INT_MAX) / 2 &&
            out.Append(declaration, styleSheet, NStr(plain.data() + 1, int(plain.size() - 1))))
            return true;
        // A failed append may have left a part behind; the library's way has to start from
        // nothing.
        out.Clear();
    }
    return WriteToStringByLibrary(declaration, styleSheet, out);
}

bool XMLNode::WriteToStringByLibrary(const NBaseString& declaration,
                                     const NBaseString& styleSheet, NBigString& out) const
{
    out.Clear();
    if (m_node == nullptr)
        return false;
    MemBufFormatTarget target(1023);
    if (!Serialise(m_node, target))
        return false;
    // The headers run straight into the node: drop the line break the library puts first.
    const char* body = reinterpret_cast<const char*>(target.getRawBuffer());
    XMLSize_t length = target.getLen();
    while (length > 0 && (*body == '\n' || *body == '\r'))
    {
        ++body;
        --length;
    }
    if (length > XMLSize_t(INT_MAX) / 2 ||
        !out.Append(declaration, styleSheet, NStr(body, int(length))))
    {
        // On failure the caller gets an empty text, not the headers with a piece of the tree.
        out.Clear();
        return false;
    }
    return true;
}

XMLNode WritePathElement(XMLNode& parent, const NFilePath& path)
{
    NFilePath universal;
    (void)ToUniversalPath(path, universal);
    XMLNode element = parent.AddElement(PathTag());
    // Below an empty parent the element is an empty handle, on which SetText does nothing.
    element.SetText(universal.GetString());
    return element;
}

bool ReadPathElement(const XMLNode& node, NFilePath& out)
{
    XMLNode element;
    (void)node.FindChild(PathTag(), element);
    // A missing element is no failure: FindChild leaves the handle empty, GetText takes that for
    // an empty text, and the result is true. False comes only from an element whose first child is
    // not a text.
    return element.GetTextPath(out);
}

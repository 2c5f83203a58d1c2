#include "base/XMLTree.h"

#include "base/MessageBox.h"
#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/NHashString.h"
#include "base/NTagName.h"
#include "base/XMLLibrary.h"
#include "base/XMLReadAhead.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <type_traits>

using namespace xercesc;

static_assert(std::is_same_v<xercesc::DOMDocument, xercesc_3_2::DOMDocument>,
              "XMLTree.h names the library's versioned namespace");

/// The parser's error handler: it shows nothing, but remembers a fatal error, after which the
/// document holds only what came before it.
class DOMTreeErrorReporter : public ErrorHandler
{
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException&) override { m_fatal = true; }
    void resetErrors() override { m_fatal = false; }

    [[nodiscard]] bool HadFatalError() const { return m_fatal; }

private:
    bool m_fatal = false;
};

namespace
{
/// Thrown through the library to end a parse; never leaves this file.
struct EntityDeclarationFound
{
};

/// A parser that stops at the first entity declaration: none of our documents declares one, and
/// a few declared entities referenced many times expand to gigabytes.
class EntityRefusingParser : public XercesDOMParser
{
public:
    void entityDecl(const DTDEntityDecl&, const bool, const bool) override
    {
        throw EntityDeclarationFound();
    }

    /// Elements named by key that lie depth or more levels below the root are left out of the
    /// tree with all they hold (the scanner still checks them); depth 0 leaves out nothing.
    void Prune(const NHashString& key, int depth)
    {
        m_pruneKey = key;
        m_pruneDepth = depth;
    }

    void startDocument() override
    {
        m_depth = 0;
        m_skipped = 0;
        XercesDOMParser::startDocument();
    }

    void startElement(const XMLElementDecl& decl, const unsigned int urlId,
                      const XMLCh* const prefix, const RefVectorOf<XMLAttr>& attributes,
                      const XMLSize_t count, const bool isEmpty, const bool isRoot) override
    {
        if (m_skipped > 0 || (m_pruneDepth > 0 && m_depth >= m_pruneDepth &&
                              NameEqualsKey(decl.getFullName(), m_pruneKey)))
        {
            // The library ends an empty element within its start.
            if (!isEmpty)
                ++m_skipped;
            return;
        }
        ++m_depth;
        XercesDOMParser::startElement(decl, urlId, prefix, attributes, count, isEmpty, isRoot);
    }

    void endElement(const XMLElementDecl& decl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const prefix) override
    {
        if (m_skipped > 0)
        {
            --m_skipped;
            return;
        }
        --m_depth;
        XercesDOMParser::endElement(decl, urlId, isRoot, prefix);
    }

    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdata) override
    {
        if (m_skipped == 0)
            XercesDOMParser::docCharacters(chars, length, cdata);
    }

    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                             const bool cdata) override
    {
        if (m_skipped == 0)
            XercesDOMParser::ignorableWhitespace(chars, length, cdata);
    }

    void docComment(const XMLCh* const comment) override
    {
        if (m_skipped == 0)
            XercesDOMParser::docComment(comment);
    }

    void docPI(const XMLCh* const target, const XMLCh* const data) override
    {
        if (m_skipped == 0)
            XercesDOMParser::docPI(target, data);
    }

private:
    NHashString m_pruneKey;
    int m_pruneDepth = 0;
    int m_depth = 0;   // open elements in the tree
    int m_skipped = 0; // open elements left out
};

/// True when an element lies deeper than bound below and including root; walks without
/// recursion, since the document may be as deep as the parser let it be.
bool IsDeeperThan(const DOMNode* root, int bound)
{
    const DOMNode* node = root;
    int depth = 1;
    while (true)
    {
        if (depth > bound && node->getNodeType() == DOMNode::ELEMENT_NODE)
            return true;
        if (const DOMNode* child = node->getFirstChild())
        {
            node = child;
            ++depth;
            continue;
        }
        while (node != root && node->getNextSibling() == nullptr)
        {
            node = node->getParentNode();
            --depth;
        }
        if (node == root)
            return false;
        node = node->getNextSibling();
    }
}

constexpr int kFileCapacity = 5012;
constexpr int kWriteCapacity = 100000;
/// Far above what any document of ours needs, far below what exhausts memory.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

/// Shared by every parser; only read after its construction.
class ParseLimits : public SecurityManager
{
public:
    ParseLimits() { setEntityExpansionLimit(kEntityExpansionLimit); }
};

SecurityManager& GetParseLimits()
{
    static ParseLimits limits;
    return limits;
}

void Configure(XercesDOMParser& parser)
{
    // No validation: with it the parser would load an external DTD whatever the flag says.
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadSchema(false);
    parser.setValidationSchemaFullChecking(false);
    parser.setCreateEntityReferenceNodes(false);
    parser.setIncludeIgnorableWhitespace(false);
    // Never read a file or URL that a document names: an external entity is a fatal error.
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(&GetParseLimits());
}

void ShowError(const char* title, const char* text, const NBaseString& detail)
{
    ShowMessage(nullptr, NMessageKind::Error, NStr(title), NStr(text), detail, -1);
}

/// The file's text; a file that cannot be read is told under "Read File" when asked.
bool ReadWholeFile(const NFilePath& path, bool showMessages, NBigString& text)
{
    if (NFile::ReadAll(path, text))
        return true;
    if (showMessages)
        ShowError("Read File", "Cannot open file",
                  NString(NStr("The file '"), path.GetString(), NStr("' cannot be opened.")));
    return false;
}
} // namespace

XMLTree::XMLTree()
{
    // First, so that the library outlives every tree, static ones included.
    XMLLibrary::Use();
}

XMLTree::~XMLTree()
{
    ReleaseDocument();
    m_parser.reset();
    m_errorReporter.reset();
}

void XMLTree::ReleaseDocument()
{
    m_root = XMLNode();
    if (m_ownsDocument && m_document != nullptr)
        m_document->release();
    else if (m_parser != nullptr)
        m_parser->resetDocumentPool();
    m_document = nullptr;
    m_ownsDocument = false;
}

bool XMLTree::CreateDocument(const NTagName& root)
{
    ReleaseDocument();
    try
    {
        static const XMLCh kLS[] = u"LS";
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(kLS);
        if (implementation == nullptr)
            return false;
        m_document = implementation->createDocument();
        m_ownsDocument = true;
        const std::u16string name = XMLLibrary::ToXML(root.GetKey().GetText());
        m_root = XMLNode(m_document->createElement(name.c_str()));
        return true;
    }
    catch (const DOMException&)
    {
        return false;
    }
    catch (...)
    {
        ShowError("Create Document", "Uncatched error",
                  NStr("An unknown error has occured while creating XML document"));
        return false;
    }
}

bool XMLTree::ParseMemory(const NBaseString& text)
{
    return Parse(text, nullptr);
}

bool XMLTree::Parse(const NBaseString& text, const NTagName* stopAt)
{
    ReleaseDocument();
    NBigString withDeclaration;
    const NBaseString* source = &text;
    if (!HasXMLDeclaration(text))
    {
        NString declaration;
        MakeXMLDeclaration(declaration);
        if (!withDeclaration.Reserve(declaration.GetLength() + text.GetLength(), false) ||
            !withDeclaration.Append(declaration, text))
            return false;
        source = &withDeclaration;
    }

    if (m_parser == nullptr)
        m_parser = std::make_unique<EntityRefusingParser>();
    Configure(*m_parser);
    static_cast<EntityRefusingParser&>(*m_parser).Prune(m_pruneKey, m_pruneDepth);
    m_errorReporter = std::make_unique<DOMTreeErrorReporter>();
    m_parser->setErrorHandler(m_errorReporter.get());

    bool done = true;
    DOMDocument* parsed = nullptr;
    try
    {
        MemBufInputSource input(reinterpret_cast<const XMLByte*>(source->GetText()),
                                XMLSize_t(source->GetLength()), "Parse XML Memory", false);
        if (stopAt == nullptr)
        {
            m_parser->parse(input);
            parsed = m_parser->getDocument();
        }
        else
        {
            // Token by token, until the root's last child is the element to stop at.
            XMLPScanToken token;
            const DOMNode* seen = nullptr;
            bool more = m_parser->parseFirst(input, token);
            while (more && !m_errorReporter->HadFatalError())
            {
                const DOMDocument* document = m_parser->getDocument();
                const DOMElement* root =
                    document != nullptr ? document->getDocumentElement() : nullptr;
                DOMNode* last = root != nullptr ? root->getLastChild() : nullptr;
                if (last != nullptr && last != seen)
                {
                    seen = last;
                    if (XMLNode(last).HasNameIgnoringCase(stopAt->GetKey()))
                    {
                        // The reset hands the document to the parser's pool, which keeps it
                        // until the next parse or ReleaseDocument.
                        parsed = m_parser->getDocument();
                        m_parser->parseReset(token);
                        last->getParentNode()->removeChild(last);
                        break;
                    }
                }
                more = m_parser->parseNext(token);
            }
            if (parsed == nullptr)
                parsed = m_parser->getDocument();
        }
    }
    catch (const EntityDeclarationFound&)
    {
        done = false;
    }
    catch (const OutOfMemoryException&)
    {
        done = false;
    }
    catch (const XMLException&)
    {
        done = false;
    }
    catch (...)
    {
        if (!m_quiet)
            ShowMessage(nullptr, NMessageKind::Information, NStr("XML Parse error"),
                        NStr("An error has occured in XML Library"), NStr(), -1);
        done = false;
    }

    // What came before a fatal error is no document: it must not be read, nor saved over the
    // file it came from.
    if (!done || m_errorReporter->HadFatalError() || parsed == nullptr)
    {
        ReleaseDocument();
        return false;
    }
    m_document = parsed;
    const DOMElement* root = m_document->getDocumentElement();
    // Normalising recurses once per level: a deeper document would overflow the stack.
    if (root == nullptr || IsDeeperThan(root, XMLLibrary::kMaxDepth))
    {
        ReleaseDocument();
        return false;
    }
    m_document->normalizeDocument();
    m_root = XMLNode(m_document->getDocumentElement());
    return !m_root.IsEmpty();
}

bool XMLTree::TakeDocument(XMLTree& other)
{
    ReleaseDocument();
    m_parser.swap(other.m_parser);
    m_errorReporter.swap(other.m_errorReporter);
    m_document = other.m_document;
    m_ownsDocument = other.m_ownsDocument;
    m_root = other.m_root;
    other.m_document = nullptr;
    other.m_ownsDocument = false;
    other.m_root = XMLNode();
    return !m_root.IsEmpty();
}

bool XMLTree::ReadText(const NBaseString& text, const NTagName& root, bool showMessages,
                       const NBaseString& context)
{
    return ReadTextUntil(text, root, nullptr, showMessages, context);
}

bool XMLTree::ReadTextUntil(const NBaseString& text, const NTagName& root, const NTagName* stopAt,
                            bool showMessages, const NBaseString& context, XMLTree* parsed)
{
    // A read that reports nothing shows no parser box either.
    const bool wasQuiet = m_quiet;
    m_quiet = wasQuiet || !showMessages;
    const bool read =
        !text.IsEmpty() && (parsed != nullptr ? TakeDocument(*parsed) : Parse(text, stopAt));
    m_quiet = wasQuiet;
    if (!read)
    {
        if (showMessages)
            ShowError("Read XML", "Bad data format",
                      NString(NStr("The XML text can not be parsed.\n"), context));
        return false;
    }
    const NHashString& expected = root.GetKey();
    if (expected.IsEmpty())
        return true;
    NString name;
    (void)m_root.GetName(name);
    if (NHashString(name).IsEqual(expected))
        return true;
    if (showMessages)
        ShowError("Read XML", "Bad data format",
                  NString(NStr("The data format corresponds to a '"), name, NStr("' instead of '"),
                          expected.GetText(), NStr("'.\n"), context));
    return false;
}

bool XMLTree::ReadFileHead(const NFilePath& path, const NTagName& root, const NTagName& stopAt,
                           bool showMessages)
{
    NBigString text(kFileCapacity);
    if (!ReadWholeFile(path, showMessages, text))
        return false;
    return ReadTextUntil(text, root, &stopAt, showMessages, path.GetString());
}

void XMLTree::PruneNested(const NTagName& name, int depth)
{
    m_pruneKey = name.GetKey();
    m_pruneDepth = depth;
}

bool XMLTree::ReadUnpruned(XMLTree& out) const
{
    if (m_pruneDepth == 0 || m_keptText.IsEmpty())
        return false;
    return out.ReadText(m_keptText, NTagName(), false, NStr(""));
}

bool XMLTree::ReadFile(const NFilePath& path, const NTagName& root, bool showMessages,
                       bool declarationRequired)
{
    NBigString local(m_pruneDepth > 0 ? 0 : kFileCapacity);
    NBigString& text = m_pruneDepth > 0 ? m_keptText : local;
    // A document parsed ahead from the file as it is now is taken instead of parsing it again.
    XMLReadAhead* readAhead = XMLReadAhead::GetCurrent();
    const std::unique_ptr<XMLTree> parsed =
        readAhead != nullptr ? readAhead->Take(path, m_pruneKey, m_pruneDepth, text) : nullptr;
    if (parsed == nullptr && !ReadWholeFile(path, showMessages, text))
        return false;
    if (declarationRequired && !HasXMLDeclaration(text))
    {
        if (showMessages)
            ShowError("Read File", "Cannot open file",
                      NString(NStr("The file '"), path.GetString(), NStr("' is not a XML file.")));
        return false;
    }
    return ReadTextUntil(text, root, nullptr, showMessages, path.GetString(), parsed.get());
}

bool XMLTree::WriteToString(NBigString& out) const
{
    out.Clear();
    if (m_root.IsEmpty())
        return false;
    NString declaration;
    NString styleSheet;
    MakeXMLDeclaration(declaration);
    MakeStyleSheetText(styleSheet);
    return m_root.WriteToString(declaration, styleSheet, out);
}

bool XMLTree::WriteFile(const NFilePath& path) const
{
    if (m_root.IsEmpty())
        return false;
    NBigString text(kWriteCapacity);
    if (!WriteToString(text))
        return false;
    return NFile::WriteAll(path, text, NStr(), NStr());
}

void XMLTree::MakeStyleSheetText(NString& out) const
{
    if (m_styleSheet.IsEmpty())
    {
        out.Clear();
        return;
    }
    out.AssignConcat(NStr("<?xml-stylesheet type=\"text/xsl\" href=\""), m_styleSheet,
                     NStr("\"?>"));
}

void MakeXMLDeclaration(NString& out)
{
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

bool HasXMLDeclaration(const NBaseString& text)
{
    return text.GetLength() >= 5 && StrMatchesAll(text.GetText(), "<?xml", 5, false);
}

bool IsValidEncodingName(const NBaseString& text)
{
    const std::u16string name = XMLLibrary::ToXML(text);
    return XMLString::isValidEncName(name.c_str());
}

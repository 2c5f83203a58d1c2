#pragma once

#include "base/NBigString.h"
#include "base/NHashString.h"
#include "base/NString.h"
#include "base/XMLNode.h"

#include <memory>

namespace xercesc_3_2
{
class DOMDocument;
class XercesDOMParser;
} // namespace xercesc_3_2

class DOMTreeErrorReporter;
class NFilePath;
class NTagName;

/// One XML document in memory: created with a root or read from a text or file, and written.
///
/// Reading never loads a DTD or an external entity, refuses entity declarations (the predefined
/// entities and character references stay), refuses elements nested deeper than
/// XMLLibrary::kMaxDepth, and fails on any fatal parse error: a broken or cut-off text never
/// yields a partial tree.
class XMLTree
{
public:
    XMLTree();
    XMLTree(const XMLTree&) = delete;
    XMLTree& operator=(const XMLTree&) = delete;
    virtual ~XMLTree();

    /// A new empty document and a root element named by root's key (it is not inserted as the
    /// document's element: it has no parent). false, nothing shown, when the library refuses.
    bool CreateDocument(const NTagName& root);
    /// Parses text (UTF-8 unless its own declaration says otherwise); true when it is
    /// well-formed and has a root element. Shows nothing except for an unexpected failure of
    /// the library.
    bool ParseMemory(const NBaseString& text);
    /// ParseMemory, then a check that the root's name equals root's key ignoring case (an empty
    /// key accepts any root). With showMessages, a failure is told under "Read XML" with
    /// context (a path, or a word such as "Script") ending the detail.
    bool ReadText(const NBaseString& text, const NTagName& root, bool showMessages,
                  const NBaseString& context);
    /// The whole file through ReadText; with declarationRequired a file that does not begin
    /// with "<?xml" (any case) is refused. Failures to read are told under "Read File".
    bool ReadFile(const NFilePath& path, const NTagName& root, bool showMessages,
                  bool declarationRequired);
    /// ReadFile of the head of a document only: the root with the children before its first
    /// child element named by stopAt's key (ignoring case). Nothing from that element on is
    /// parsed or checked; a document without such an element is read whole.
    bool ReadFileHead(const NFilePath& path, const NTagName& root, const NTagName& stopAt,
                      bool showMessages);
    /// The reads that follow leave out of the tree, with all they hold, the elements named by
    /// name's key (ignoring case) that lie depth or more levels below the root (its children lie
    /// 1 level below); the scanner still checks them, so a damaged text fails as before. A
    /// file read so is kept for ReadUnpruned. depth 0 prunes nothing.
    void PruneNested(const NTagName& name, int depth);
    /// The text of the last file read with pruning, parsed again whole into out; false when
    /// there is none or it does not parse.
    bool ReadUnpruned(XMLTree& out) const;

    /// The declaration, the style-sheet instruction (when there is a style sheet) and the root
    /// element. false, out emptied, without a root or when the library cannot write it.
    bool WriteToString(NBigString& out) const;
    /// WriteToString's text as the file's new content, replacing the old file only when the new
    /// one is complete; missing folders are created. Shows nothing.
    bool WriteFile(const NFilePath& path) const;

    /// Empty until a create or a successful read.
    [[nodiscard]] XMLNode GetRoot() const { return m_root; }
    /// The style-sheet instruction; empty without a style sheet.
    void MakeStyleSheetText(NString& out) const;
    /// The address the style-sheet instruction names (empty: no instruction).
    void SetStyleSheet(const NBaseString& href) { m_styleSheet = href; }

private:
    friend class XMLReadAhead; // makes the trees it parses quiet

    void ReleaseDocument();
    /// The document of other, parsed, becomes this tree's; other is left empty.
    bool TakeDocument(XMLTree& other);
    /// ParseMemory, stopping at stopAt as ReadFileHead says when it is not null.
    bool Parse(const NBaseString& text, const NTagName* stopAt);
    /// ReadText with Parse, or with the document of parsed, which was parsed from text.
    bool ReadTextUntil(const NBaseString& text, const NTagName& root, const NTagName* stopAt,
                       bool showMessages, const NBaseString& context, XMLTree* parsed = nullptr);

    std::unique_ptr<xercesc_3_2::XercesDOMParser> m_parser; // made by the first parse, reused
    NString m_styleSheet;                                   // href of the style-sheet instruction
    NHashString m_pruneKey;                                 // PruneNested
    int m_pruneDepth = 0;
    NBigString m_keptText;                          // the file last read with pruning
    xercesc_3_2::DOMDocument* m_document = nullptr; // the parser's, or created and owned
    bool m_ownsDocument = false;                    // created, not parsed
    bool m_quiet = false;                           // parsed on a worker thread: shows nothing
    std::unique_ptr<DOMTreeErrorReporter> m_errorReporter; // of the last parse
    XMLNode m_root;
};

/// The declaration every written document begins with, without a line break.
void MakeXMLDeclaration(NString& out);
/// The first five characters are "<?xml", ignoring case.
[[nodiscard]] bool HasXMLDeclaration(const NBaseString& text);
/// A letter, then letters, digits, '.', '_' or '-'.
[[nodiscard]] bool IsValidEncodingName(const NBaseString& text);

#pragma once

#include "base/XMLNode.h"

#include <memory>
#include <vector>

class NBaseString;
class NFilePath;
class NParameter;
class NString;
class NTagName;
class XMLTree;

/// Reads an XML document element by element: a cursor on one element of a tree it owns (or of
/// a document that another reader holds).
class NInputXML
{
public:
    /// No tree; the cursor is on no element.
    NInputXML();
    /// The cursor on node of a document owned elsewhere, which must outlive this reader.
    explicit NInputXML(const XMLNode& node);
    NInputXML(const NInputXML&) = delete;
    NInputXML& operator=(const NInputXML&) = delete;
    virtual ~NInputXML();

    /// Replaces the tree by the file's document (XMLTree::ReadFile) and puts the cursor on its
    /// root; false, cursor on no element, when the file cannot be read or is not a document
    /// with that root. report shows the reasons.
    bool Open(const NFilePath& path, const NTagName& root, bool report, bool declarationRequired);
    /// Open of the file's head only (XMLTree::ReadFileHead): what precedes the root's first
    /// child element named by stopAt.
    bool OpenHead(const NFilePath& path, const NTagName& root, const NTagName& stopAt,
                  bool report);
    /// Open for a text in memory; context ends the notice of a text that does not parse.
    bool OpenText(const NBaseString& text, const NTagName& root, const NBaseString& context,
                  bool report);

    /// The file reads that follow leave out what XMLTree::PruneNested says.
    void PruneNested(const NTagName& name, int depth);
    /// The file of the last Open read again whole from the text it read, into out with the
    /// cursor on its root (ignoring case as this one); false when nothing was pruned.
    bool ReadUnpruned(NInputXML& out) const;

    void SetNode(const XMLNode& node);
    [[nodiscard]] const XMLNode& GetNode() const { return m_cursor; }
    /// Into the first child element named by tag's key (case-sensitive unless IgnoreCase);
    /// false, cursor unchanged, when there is none (told when required).
    bool EnterNode(const NTagName& tag, bool required);
    /// Element names of this document compare with keys ignoring case (EnterNode and the
    /// readers of child elements).
    void IgnoreCase(bool ignore) { m_ignoreCase = ignore; }
    [[nodiscard]] bool IsIgnoringCase() const { return m_ignoreCase; }
    /// To the parent.
    void LeaveNode();

    /// The child element's text; out is unchanged when the element holds no text first, false
    /// when the element is missing.
    bool ReadText(const NTagName& tag, NString& out, bool required);
    /// The child element's number; false, out unchanged, when the element is missing or its
    /// text is not a number.
    bool ReadInt(const NTagName& tag, int& out, bool required);
    bool ReadBool(const NTagName& tag, bool& out, bool required);
    bool ReadDouble(const NTagName& tag, double& out, bool required);
    /// p read from the cursor's child named by p's definition; the cursor does not move. Defined
    /// with the parameter lists, in the command library.
    bool ReadParameters(NParameter& p);

private:
    std::unique_ptr<XMLTree> m_tree; // null when reading someone else's document
    XMLNode m_cursor;
    bool m_ignoreCase = false;
    std::unique_ptr<NTagName> m_pruneName; // PruneNested
    int m_pruneDepth = 0;
};

/// The first child element of from named by tag's key (case-sensitive) into to (when not
/// null; from and to may be the same handle). When there is none, to is untouched, and report
/// shows the "XML node not found" notice.
bool GoToNode(const XMLNode& from, const NTagName& tag, XMLNode* to, bool report);

/// As GoToNode, comparing names with tag's key ignoring case.
bool GoToNodeIgnoringCase(const XMLNode& from, const NTagName& tag, XMLNode* to, bool report);

/// node is an element whose name equals tag's key ignoring case.
[[nodiscard]] bool HasNameIgnoringCase(const XMLNode& node, const NTagName& tag);

/// The direct element children of element named tag, ignoring case, in document order.
[[nodiscard]] std::vector<XMLNode> ChildElementsIgnoringCase(const XMLNode& element, const NTagName& tag);

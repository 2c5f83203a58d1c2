/*
 * Loads an XML document into a tree and moves one cursor over its elements. The open methods build
 * a new tree and put the cursor on its root; the Read methods enter a child, convert its text and
 * step back out, so the cursor ends where it began. EnterNode delegates the search to the free
 * functions at the end, which also work on nodes without a reader.
 */
#include "base/NInputXML.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NHashString.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "base/QuestionKey.h"
#include "base/XMLTree.h"

NInputXML::NInputXML() = default;

NInputXML::NInputXML(const XMLNode& node) : m_cursor(node) {}

NInputXML::~NInputXML()
{
    // The cursor refers into the tree, so it is cleared before the tree goes.
    m_cursor = XMLNode();
    m_tree.reset();
}

bool NInputXML::Open(const NFilePath& path, const NTagName& root, bool report,
                     bool declarationRequired)
{
    // Cleared before the old tree is replaced; it stays empty when the read fails.
    m_cursor = XMLNode();
    m_tree = std::make_unique<XMLTree>();
    // A new tree knows nothing of the pruning, so it is handed over before each read; PruneNested
    // must therefore be called before Open.
    if (m_pruneName != nullptr)
        m_tree->PruneNested(*m_pruneName, m_pruneDepth);
    if (!m_tree->ReadFile(path, root, report, declarationRequired))
        return false;
    m_cursor = m_tree->GetRoot();
    return true;
}

bool NInputXML::OpenHead(const NFilePath& path, const NTagName& root, const NTagName& stopAt,
                         bool report)
{
    m_cursor = XMLNode();
    m_tree = std::make_unique<XMLTree>();
    if (!m_tree->ReadFileHead(path, root, stopAt, report))
        return false;
    m_cursor = m_tree->GetRoot();
    return true;
}

bool NInputXML::OpenText(const NBaseString& text, const NTagName& root, const NBaseString& context,
                         bool report)
{
    m_cursor = XMLNode();
    m_tree = std::make_unique<XMLTree>();
    if (!m_tree->ReadText(text, root, report, context))
        return false;
    m_cursor = m_tree->GetRoot();
    return true;
}

void NInputXML::PruneNested(const NTagName& name, int depth)
{
    m_pruneName = std::make_unique<NTagName>(name);
    m_pruneDepth = depth;
}

bool NInputXML::ReadUnpruned(NInputXML& out) const
{
    // out must be another reader, because its tree is replaced before this one's is read.
    out.m_cursor = XMLNode();
    out.m_tree = std::make_unique<XMLTree>();
    out.m_ignoreCase = m_ignoreCase;
    if (m_tree == nullptr || !m_tree->ReadUnpruned(*out.m_tree))
        return false;
    out.m_cursor = out.m_tree->GetRoot();
    return true;
}

void NInputXML::SetNode(const XMLNode& node)
{
    m_cursor = node;
}

bool NInputXML::EnterNode(const NTagName& tag, bool required)
{
    if (m_ignoreCase)
        return GoToNodeIgnoringCase(m_cursor, tag, &m_cursor, required);
    return GoToNode(m_cursor, tag, &m_cursor, required);
}

void NInputXML::LeaveNode()
{
    // Undoes one successful EnterNode. After a failed one the cursor has not moved, and leaving
    // would take it a level too high.
    m_cursor.GetParent(m_cursor);
}

bool NInputXML::ReadText(const NTagName& tag, NString& out, bool required)
{
    if (!EnterNode(tag, required))
        return false;
    (void)m_cursor.GetText(out);
    // True means that the element was there, even if it gave no text; the number and bool readers
    // also need text that converts.
    LeaveNode();
    return true;
}

bool NInputXML::ReadInt(const NTagName& tag, int& out, bool required)
{
    if (!EnterNode(tag, required))
        return false;
    // Converted into a local, so that the caller's default in out survives unreadable text.
    int value = 0;
    const bool read = m_cursor.GetTextInt(value);
    // Left before the result is tested, so the cursor returns on failure too.
    LeaveNode();
    if (read)
        out = value;
    return read;
}

bool NInputXML::ReadBool(const NTagName& tag, bool& out, bool required)
{
    if (!EnterNode(tag, required))
        return false;
    bool value = false;
    const bool read = m_cursor.GetTextBool(value);
    LeaveNode();
    if (read)
        out = value;
    return read;
}

bool NInputXML::ReadDouble(const NTagName& tag, double& out, bool required)
{
    if (!EnterNode(tag, required))
        return false;
    double value = 0;
    const bool read = m_cursor.GetTextDouble(value);
    LeaveNode();
    if (read)
        out = value;
    return read;
}

namespace
{
/// The "XML node not found" notice for tag under from.
void ReportMissingNode(const XMLNode& from, const NTagName& tag)
{
    // Static, so all missing-node notices share one key.
    static const QuestionKey key;
    NString name;
    (void)from.GetName(name);
    // For a key b sought under element a, the detail reads "The node 'a->b' was not found."
    ShowMessage(nullptr, NMessageKind::Error, NStr("Parsing Error"), NStr("XML node not found"),
                NString(NStr("The node '"), name, NStr("->"), tag.GetKey().GetText(),
                        NStr("' was not found.")),
                key.GetNumber());
}
} // namespace

bool GoToNode(const XMLNode& from, const NTagName& tag, XMLNode* to, bool report)
{
    // A separate handle keeps from intact until a match is certain: EnterNode passes its cursor as
    // both from and to, and the notice below still needs the parent's name.
    XMLNode found;
    if (from.FindChild(tag, found))
    {
        if (to != nullptr)
            *to = found;
        return true;
    }
    if (report)
        ReportMissingNode(from, tag);
    return false;
}

bool HasNameIgnoringCase(const XMLNode& node, const NTagName& tag)
{
    return node.HasNameIgnoringCase(tag.GetKey());
}

std::vector<XMLNode> ChildElementsIgnoringCase(const XMLNode& element, const NTagName& tag)
{
    std::vector<XMLNode> out;
    XMLNode child;
    if (!element.GetFirstChild(child))
        return out;
    while (!child.IsEmpty())
    {
        if (child.IsElement() && HasNameIgnoringCase(child, tag))
            out.push_back(child);
        // Starts empty, and an empty child ends the loop.
        XMLNode next;
        child.GetNextSibling(next);
        child = next;
    }
    return out;
}

bool GoToNodeIgnoringCase(const XMLNode& from, const NTagName& tag, XMLNode* to, bool report)
{
    // The walk moves its own handle, so a failed search leaves the caller's cursor on the parent.
    XMLNode child;
    if (from.GetFirstChild(child))
    {
        for (; !child.IsEmpty(); child.GetNextSibling(child))
        {
            if (HasNameIgnoringCase(child, tag))
            {
                if (to != nullptr)
                    *to = child;
                return true;
            }
        }
    }
    if (report)
        ReportMissingNode(from, tag);
    return false;
}

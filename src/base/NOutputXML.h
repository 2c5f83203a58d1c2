#pragma once

#include "base/XMLNode.h"

#include <functional>
#include <memory>

class NBaseString;
class NBigString;
class NFilePath;
class NParameter;
class NTagName;
class XMLTree;

/// Writes an XML document element by element: a cursor under which the next element is
/// appended. The writing operations answer the writer, so that calls chain.
class NOutputXML
{
public:
    /// A new document whose root is named by root's key; the cursor is the root.
    explicit NOutputXML(const NTagName& root);
    NOutputXML(const NOutputXML&) = delete;
    NOutputXML& operator=(const NOutputXML&) = delete;
    virtual ~NOutputXML();

    /// The cursor: the element under which the next element goes.
    [[nodiscard]] XMLNode& GetNode() { return m_cursor; }

    /// A new last child of the cursor, named by tag's key, becomes the cursor; an empty tag
    /// appends nothing and leaves the cursor.
    NOutputXML& BeginNode(const NTagName& tag);
    /// To the parent.
    NOutputXML& EndNode();
    NOutputXML& WriteText(const NTagName& tag, const NBaseString& text);
    NOutputXML& WriteInt(const NTagName& tag, int value);
    /// Six significant digits.
    NOutputXML& WriteDouble(const NTagName& tag, double value);
    /// p's elements under the cursor. Defined with the parameter lists, in the command library.
    NOutputXML& WriteParameters(const NParameter& p);
    /// A list's children under a new element named tag (under the cursor when tag is empty).
    /// Defined with the parameter lists, in the command library.
    NOutputXML& WriteNamedParameters(const NTagName& tag, const NParameter& p);

    /// The whole document text; false, out emptied, when it cannot be written.
    bool WriteToString(NBigString& out) const;
    /// The document as the file's new content (the old file is replaced only by a complete
    /// new one); on failure the "Save" notice names the file, and the answer is false.
    bool Save(const NFilePath& path) const;
    /// Save, except that a file already holding exactly this document is left untouched.
    bool SaveIfChanged(const NFilePath& path) const;
    /// Save, then saved at once on success. While a file batch is current (NFileBatch) the
    /// document goes to the batch instead, leaving this writer empty: saved runs once the batch
    /// has replaced the file, and a failure then shows Save's notice. false: it failed now
    /// (notice shown).
    bool SaveThen(const NFilePath& path, const std::function<void()>& saved);
    /// SaveThen, except that a file already holding exactly this document is left untouched
    /// (saved runs at once).
    bool SaveIfChangedThen(const NFilePath& path, const std::function<void()>& saved);
    /// The document being written.
    [[nodiscard]] XMLTree& GetTree() const { return *m_tree; }

private:
    std::unique_ptr<XMLTree> m_tree;
    XMLNode m_cursor;
};

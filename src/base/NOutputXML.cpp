/*
 * Builds an XML tree through a moving cursor and saves it to a file, at once or through the
 * current file batch. The Write calls for single values open an element, set its content and step
 * back to the parent. Failed saves are shown by ShowSaveFailure, which takes the reason from
 * errno. Handing the document to a batch gives the tree away, so the writer is left with a new
 * tree and a blank cursor.
 */
#include "base/NOutputXML.h"

#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NFileBatch.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "base/WriteFailures.h"
#include "base/XMLTree.h"

#include <cerrno>

NOutputXML::NOutputXML(const NTagName& root) : m_tree(std::make_unique<XMLTree>())
{
    if (m_tree->CreateDocument(root))
        m_cursor = m_tree->GetRoot();
}

NOutputXML::~NOutputXML()
{
    // The cursor stands for a node of the tree, so it is let go before the tree.
    m_cursor = XMLNode();
    m_tree.reset();
}

NOutputXML& NOutputXML::BeginNode(const NTagName& tag)
{
    if (!tag.GetKey().IsEmpty())
        m_cursor = m_cursor.AddElement(tag);
    return *this;
}

NOutputXML& NOutputXML::EndNode()
{
    m_cursor.GetParent(m_cursor);
    return *this;
}

NOutputXML& NOutputXML::WriteText(const NTagName& tag, const NBaseString& text)
{
    BeginNode(tag);
    m_cursor.SetText(text);
    return EndNode();
}

NOutputXML& NOutputXML::WriteInt(const NTagName& tag, int value)
{
    BeginNode(tag);
    m_cursor.SetTextInt(value);
    return EndNode();
}

NOutputXML& NOutputXML::WriteDouble(const NTagName& tag, double value)
{
    BeginNode(tag);
    m_cursor.SetTextDouble(value);
    return EndNode();
}

bool NOutputXML::WriteToString(NBigString& out) const
{
    return m_tree->WriteToString(out);
}

bool NOutputXML::SaveIfChanged(const NFilePath& path) const
{
    NBigString text;
    // When the text cannot be built or the file differs, control falls through to Save, which
    // shows the notice if it fails too.
    if (m_tree->WriteToString(text) && NFile::HoldsText(path, text))
        return true;
    return Save(path);
}

namespace
{
/// The box of a failed save, with the path and errno's reason as its detail; errno is kept.
void ShowSaveFailure(const NFilePath& path)
{
    // Read before anything else, because building the strings and showing the notice may change
    // errno.
    const int error = errno;
    WriteFailures::Tell(NStr("Save"),
                        NString(NStr("An error has occured when writing the file:\n"),
                                NStr(path.GetNamePointer()), NStr(".")),
                        path, error);
    errno = error;
}
} // namespace

bool NOutputXML::Save(const NFilePath& path) const
{
    // Cleared so that the reason shown after a failure cannot be left over from an earlier call.
    errno = 0;
    if (m_tree->WriteFile(path))
        return true;
    ShowSaveFailure(path);
    return false;
}

bool NOutputXML::SaveThen(const NFilePath& path, const std::function<void()>& saved)
{
    NFileBatch* batch = NFileBatch::GetCurrent();
    if (batch == nullptr)
    {
        if (!Save(path))
            return false;
        saved();
        return true;
    }
    // The batch takes ownership of the tree. The new one keeps GetTree valid, and the cursor is
    // reset because it referred to the tree given away.
    std::unique_ptr<XMLTree> document = std::move(m_tree);
    m_tree = std::make_unique<XMLTree>();
    m_cursor = XMLNode();
    // path and saved are captured by value and the writer not at all, so the callback can run
    // after this call has returned and the writer is gone.
    const bool staged = batch->StageDocument(path, std::move(document),
                                             [path, saved](bool replaced)
                                             {
                                                 if (replaced)
                                                     saved();
                                                 else
                                                     ShowSaveFailure(path);
                                             });
    if (!staged)
        ShowSaveFailure(path);
    // True means only that the batch took the document; the file may still fail to be replaced
    // later.
    return staged;
}

bool NOutputXML::SaveIfChangedThen(const NFilePath& path, const std::function<void()>& saved)
{
    NBigString text;
    if (m_tree->WriteToString(text) && NFile::HoldsText(path, text))
    {
        // Runs at once even while a batch is current, since there is nothing to replace.
        saved();
        return true;
    }
    return SaveThen(path, saved);
}

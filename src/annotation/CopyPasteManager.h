#pragma once

#include "base/NDynamicArray.h"
#include "base/NHashString.h"
#include "command/NParameterList.h"

#include <memory>
#include <vector>

class Annotation;
class AnnotationLabel;
class AnnotationsUndoCreator;
class GelPane;
class NBaseString;
class NString;

/// At most count whole characters of UTF-8 text.
[[nodiscard]] NString LeadingCharacters(const NBaseString& text, int count);

/// One copied label: a category name and a text.
class PasteLabelStruct
{
public:
    explicit PasteLabelStruct(const AnnotationLabel& label);
    PasteLabelStruct(const NBaseString& category, const NBaseString& text);

    /// Gives annotation the label after the manager's check; never replaces the same text or a
    /// "Set" or "Auto-Numbering" label; with ask, another text only when the user (or the
    /// script) says "Replace". undo (may be null) records the annotation first; the new value
    /// is selected in panes (may be null). False when nothing changed.
    bool PasteTo(Annotation& annotation, const NDynamicArray<GelPane*>* panes,
                 AnnotationsUndoCreator* undo, bool ask) const;

    NHashString category;
    NHashString text;
};

/// The keep-or-replace answer: "Keep Existing Labels" (0 or 1).
class CopyPasteParam : public NParameterList::Def
{
public:
    CopyPasteParam();
    [[nodiscard]] static const CopyPasteParam& Get();
    /// Whether existing keeps its text against newText of category; from a running script,
    /// else asked ("Keep" / "Replace", "Apply to all") and recorded. False when cancelled.
    static bool AskKeepExisting(const AnnotationLabel& existing, const NBaseString& category,
                                const NBaseString& newText, bool& keep);
};

/// The program's copy buffer of labels: at most one entry per category (ignoring case), in the
/// order copied. The Application makes it at start and destroys it at exit.
class CopyPasteManager
{
public:
    CopyPasteManager();
    CopyPasteManager(const CopyPasteManager&) = delete;
    CopyPasteManager& operator=(const CopyPasteManager&) = delete;
    virtual ~CopyPasteManager();

    /// The program's manager; null before start and after exit.
    [[nodiscard]] static CopyPasteManager* Get();
    /// manager (not owned; null: none) becomes the program's; answers the one it replaces.
    static CopyPasteManager* Install(CopyPasteManager* manager);

    /// The selected labels of the pane's selected annotations; several texts of one category
    /// copy nothing (error), categories that may not be copied are left out (warning).
    void Copy(GelPane& pane);
    void ClearBuffer();
    /// Appends the label unless its category has an entry; false when that entry's text differs.
    bool AddToBuffer(const AnnotationLabel& label);
    /// The first label met (from the last) of each annotation pasted into category.
    void CopyLabelsToCategory(const std::vector<AnnotationLabel*>& labels,
                              const NBaseString& category, const NDynamicArray<GelPane*>* panes,
                              AnnotationsUndoCreator* undo);

    [[nodiscard]] const std::vector<std::unique_ptr<PasteLabelStruct>>& GetBuffer() const
    {
        return m_buffer;
    }

private:
    std::vector<std::unique_ptr<PasteLabelStruct>> m_buffer;
};

/*
 * Copies the selected labels of a pane into a buffer of category and text pairs, and puts label
 * texts on annotations. Copy empties the buffer and refills it through AddToBuffer, which detects
 * conflicting texts of one category. CopyLabelsToCategory does not use the buffer: it builds a
 * PasteLabelStruct for each annotation and calls PasteTo. PasteTo may ask CopyPasteParam whether
 * an existing label stays, and records undo before it changes anything.
 */
#include "annotation/CopyPasteManager.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryLabel.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NPopUpDialogManager.h"
#include "base/QuestionKey.h"
#include "command/NCommandManager.h"
#include "msrun/Gel.h"
#include "prefs/CategoryData.h"
#include "prefs/SharedCategoryData.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace
{
// User-interface thread only.
CopyPasteManager* s_manager = nullptr;

constexpr std::uint32_t kCopyBit = 1u << 6;
constexpr int kSelectEvent = 4;

// Polled before pastes and in the loops, so cancelling one question ends the rest of a batch, not
// just the current label.
bool Cancelled()
{
    return NPopUpDialogManager::Get().IsQuestionCancelled();
}

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// Appends name to names once (ignoring case).
void Note(std::vector<std::string>& names, const NBaseString& name)
{
    // The first spelling met is the one reported.
    for (const std::string& noted : names)
        if (NStr(noted.c_str()).Matches(name, false))
            return;
    names.push_back(Std(name));
}
} // namespace

// Counts characters but cuts by bytes, so a multi-byte character is never split. For "aéb" (4
// bytes) and count 2, end goes to 1 after "a", then to 2 and on to 3 past the continuation byte,
// giving "aé". A count of zero or less gives an empty text.
NString LeadingCharacters(const NBaseString& text, int count)
{
    const char* bytes = text.GetText();
    const int length = text.GetLength();
    int end = 0;
    for (int characters = 0; end < length && characters < count; ++characters)
    {
        ++end;
        // Continuation bytes belong to the character they follow.
        while (end < length && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            ++end;
    }
    return NStr(bytes, end);
}

PasteLabelStruct::PasteLabelStruct(const AnnotationLabel& label)
    : category(label.GetCategory().GetName()), text(label.GetValueText())
{
}

PasteLabelStruct::PasteLabelStruct(const NBaseString& categoryName, const NBaseString& labelText)
    : category(categoryName), text(labelText)
{
}

bool PasteLabelStruct::PasteTo(Annotation& annotation, const NDynamicArray<GelPane*>* panes,
                               AnnotationsUndoCreator* undo, bool ask) const
{
    if (Cancelled())
        return false;
    AnnotationManager& manager = annotation.GetManager();
    const NString& name = category.GetText();
    const NString& value = text.GetText();
    if (!manager.CheckLabel(name, value, nullptr))
        return false;
    if (const AnnotationLabel* existing = annotation.FindLabel(name))
    {
        // Case is ignored here, so a text that differs only in case counts as the same and the
        // label stays as it is.
        if (existing->GetValueText().Matches(value, false))
            return false;
        const int type = existing->GetCategory().GetDefinition().GetType();
        // Labels of these two types are refused before the question, whatever ask says.
        if (type == CategoryDataBase::kSet || type == CategoryDataBase::kAutoNumbering)
            return false;
        if (ask)
        {
            bool keep = true;
            // A cancelled question and the answer "Keep" both leave the annotation untouched.
            if (!CopyPasteParam::AskKeepExisting(*existing, name, value, keep) || keep)
                return false;
        }
    }
    // Placed after the refusals so that a refused paste adds no undo record, and before SetLabel
    // so that the old state is what gets recorded.
    if (undo != nullptr)
        undo->Record(annotation);
    AnnotationLabel* label = annotation.SetLabel(name, value);
    if (label == nullptr)
        return false;
    // Callers that paste many labels pass null and select the values themselves afterwards.
    if (panes != nullptr)
        label->GetValue().SetOverlaysState(*panes, kSelectEvent);
    return true;
}

CopyPasteParam::CopyPasteParam()
{
    AddInt(NStr("Keep Existing Labels"), 0, 0, 1);
}

const CopyPasteParam& CopyPasteParam::Get()
{
    static const CopyPasteParam instance;
    return instance;
}

bool CopyPasteParam::AskKeepExisting(const AnnotationLabel& existing, const NBaseString& category,
                                     const NBaseString& newText, bool& keep)
{
    if (Cancelled())
        return false;
    const std::unique_ptr<NParameterList> list = Get().NewList();
    NCommandManager& commands = NCommandManager::Instance();
    // Parameters from a script settle the matter without a question; any value but 0 means keep.
    if (commands.GetScriptParameters(*list))
    {
        keep = list->GetAt(0)->GetInt() != 0;
        return true;
    }
    static const QuestionKey key(NStr("Keep existing label"));
    const NString title(NStr("Paste Labels - "),
                        existing.GetAnnotation().GetManager().GetGel().GetName());
    const NString detail(NStr("All selected labels of the category '"), category,
                         NStr("' will be replaced with "), LeadingCharacters(newText, 100));
    keep = AskQuestion(nullptr, key, title, NStr("Do you want to replace the existing labels?"),
                       detail, NString(), true, NStr("Keep"), NStr("Replace"), false, true);
    // A false answer means "Replace" only if the question was not cancelled; without this test a
    // cancel could overwrite the label. Returning here also keeps a cancelled answer out of the
    // recorded parameters.
    if (!keep && Cancelled())
        return false;
    list->GetAt(0)->SetInt(keep ? 1 : 0);
    commands.RecordParameters(*list);
    return true;
}

CopyPasteManager::CopyPasteManager() = default;

CopyPasteManager::~CopyPasteManager()
{
    // Another manager may have been installed since; only this one's own registration is
    // withdrawn.
    if (s_manager == this)
        s_manager = nullptr;
}

// Nothing is deleted here, so the caller can put the previous manager back later.
CopyPasteManager* CopyPasteManager::Install(CopyPasteManager* manager)
{
    CopyPasteManager* previous = s_manager;
    s_manager = manager;
    return previous;
}

CopyPasteManager* CopyPasteManager::Get()
{
    return s_manager;
}

void CopyPasteManager::ClearBuffer()
{
    m_buffer.clear();
}

bool CopyPasteManager::AddToBuffer(const AnnotationLabel& label)
{
    const NString& name = label.GetCategory().GetName();
    // An entry is added only when no category matches, so there is at most one match to find.
    // After "Type"/"A", adding "type"/"a" returns true without a second entry, while "Type"/"B"
    // returns false and leaves "A" in place.
    for (auto it = m_buffer.rbegin(); it != m_buffer.rend(); ++it)
        if ((*it)->category.GetText().Matches(name, false))
            return (*it)->text.GetText().Matches(label.GetValueText(), false);
    m_buffer.push_back(std::make_unique<PasteLabelStruct>(label));
    return true;
}

void CopyPasteManager::Copy(GelPane& pane)
{
    // Done before the layer is looked up, so copying from a pane without annotations still
    // discards the earlier buffer.
    ClearBuffer();
    OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(pane);
    if (layer == nullptr || layer->GetContainer() == nullptr)
        return;
    const OverlayAnnotationContainer& container = *layer->GetContainer();
    int taken = 0;
    int copied = 0;
    std::vector<std::string> several;
    std::vector<std::string> refused;
    // Annotations and their labels are walked from last to first, which sets the buffer's order;
    // the messages below reverse their name lists again.
    for (int i = container.GetCount() - 1; i >= 0 && !Cancelled(); --i)
    {
        const OverlayAnnotation* overlay = container.GetOverlay(i);
        if (overlay == nullptr || !overlay->IsSelected())
            continue;
        for (int l = overlay->GetLabelCount() - 1; l >= 0; --l)
        {
            const OverlayAnnotationLabel* labelOverlay = overlay->GetLabel(l);
            if (labelOverlay == nullptr || !labelOverlay->IsSelected())
                continue;
            const AnnotationLabel& label = labelOverlay->GetLabel();
            ++taken;
            if (label.GetCategory().GetDefinition().HasAttribute(kCopyBit))
            {
                if (AddToBuffer(label))
                    ++copied;
                else
                    Note(several, label.GetCategory().GetName());
            }
            else
                Note(refused, label.GetCategory().GetName());
        }
    }
    // One conflict drops the whole copy, including labels that were fine, and takes precedence
    // over the warning about refused categories.
    if (!several.empty())
    {
        ClearBuffer();
        std::string detail = "Selecting several label for the same category is not allowed. The "
                             "following categories have more than one selected label:";
        for (auto it = several.rbegin(); it != several.rend(); ++it)
            detail += "\n   '" + *it + "'";
        ShowMessage(nullptr, NMessageKind::Error, NStr("Copy"),
                    NStr("Problem while copying labels"), NStr(detail.c_str()), -1);
    }
    else if (!refused.empty())
    {
        // With no conflicts, the difference is exactly the number of refused labels: 5 selected
        // with 2 in refused categories gives "2 labels among 5". A repeated equal text counts as
        // copied although it adds no entry.
        std::string detail = std::to_string(taken - copied) + " labels among " +
                             std::to_string(taken) +
                             " selected were ignored because copying labels from following "
                             "categories is not allowed:";
        for (auto it = refused.rbegin(); it != refused.rend(); ++it)
            detail += "\n   '" + *it + "'";
        ShowMessage(nullptr, NMessageKind::Warning, NStr("Copy"),
                    NStr("Problem while copying labels"), NStr(detail.c_str()), -1);
    }
}

void CopyPasteManager::CopyLabelsToCategory(const std::vector<AnnotationLabel*>& labels,
                                            const NBaseString& category,
                                            const NDynamicArray<GelPane*>* panes,
                                            AnnotationsUndoCreator* undo)
{
    // A fresh stamp marks the annotations met in this run without resetting marks from earlier
    // ones. If two labels of one annotation are passed, the later in the list supplies the text
    // and the other is skipped, even when the paste was refused.
    const int stamp = ++GetAnnotationVisitCounter();
    // Each new value is selected once at the end, not again for each label that shares it.
    std::vector<CategoryLabel*> pasted;
    std::unordered_set<const CategoryLabel*> seen;
    for (auto it = labels.rbegin(); it != labels.rend() && !Cancelled(); ++it)
    {
        Annotation& annotation = (*it)->GetAnnotation();
        if (annotation.GetVisitStamp() == stamp)
            continue;
        annotation.SetVisitStamp(stamp);
        const PasteLabelStruct entry(category, (*it)->GetValueText());
        // Null panes put off the selection to the final loop.
        if (!entry.PasteTo(annotation, nullptr, undo, true) || panes == nullptr)
            continue;
        // PasteTo reports only success, so the new label has to be looked up.
        if (AnnotationLabel* label = annotation.FindLabel(category))
            if (seen.insert(&label->GetValue()).second)
                pasted.push_back(&label->GetValue());
    }
    // Values are gathered only when panes is not null, so the dereference is never reached without
    // panes.
    for (CategoryLabel* value : pasted)
        value->SetOverlaysState(*panes, kSelectEvent);
}

/*
 * Gathers what is selected in several panes and pastes label entries onto it. CollectSelection has
 * to run first: it fills one record per MS-Run and the list of contributing panes, and Apply reads
 * both. Apply adds up the counts, lets the user confirm them with the text of BuildMessage, pastes
 * onto the annotations, and creates annotations for the bare peaks. The values pasted onto
 * existing annotations are collected in a set and selected in the contributing panes at the very
 * end.
 */
#include "annotation/NCopyLabels.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryLabel.h"
#include "annotation/CopyPasteManager.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NPopUpDialogManager.h"
#include "base/QuestionKey.h"
#include "command/NCmd.h"
#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "base/QPoint.h"
#include "base/QRect.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace
{
/// Appends item unless seen holds it; seen keeps what items holds, so that large selections
/// are collected in linear time.
template <class T>
void AddOnce(std::vector<T*>& items, std::unordered_set<const void*>& seen, T* item)
{
    // The set's insert reports whether the item was new, so items keeps the order of first
    // appearance.
    if (seen.insert(item).second)
        items.push_back(item);
}

constexpr int kSelectEvent = 4;

// The annotation's index serves as the overlay slot without a range check, so the layer must
// belong to a pane of the annotation's own MS-Run and be in step with it.
bool IsSelectedIn(OverlayAnnotationManager* layer, const Annotation& annotation)
{
    if (layer == nullptr || layer->GetContainer() == nullptr)
        return false;
    const OverlayAnnotation* overlay = layer->GetContainer()->GetOverlay(annotation.GetIndex());
    return overlay != nullptr && overlay->IsSelected();
}

// The length is passed explicitly, so the copy does not depend on a terminator.
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}
} // namespace

NCopyLabels::~NCopyLabels() = default;

// With panes A and B of one MS-Run, where A has annotations 1 and 2 selected and B has 2 and 3,
// the walk starts at B and yields a single record holding 2, 3, 1.
void NCopyLabels::CollectSelection(const NDynamicArray<GelPane*>& panes, bool withPeaks)
{
    m_panes.SetCount(0);
    m_selections.clear();
    std::unordered_map<const PaneSelection*, std::unordered_set<const void*>> seen;
    for (int p = panes.GetCount() - 1; p >= 0; --p)
    {
        GelPane* pane = panes[p];
        Gel* gel = &pane->GetGel();
        auto found = std::find_if(m_selections.begin(), m_selections.end(),
                                  [gel](const auto& record) { return record->gel == gel; });
        PaneSelection* record = found != m_selections.end() ? found->get() : nullptr;
        // A record is made up front and dropped again if the pane adds nothing. The set in seen is
        // keyed by the record's address, which survives the move into m_selections; a dropped
        // record leaves an empty set, so a later one at the same address starts without leftovers.
        auto fresh = std::make_unique<PaneSelection>();
        PaneSelection& target = record != nullptr ? *record : *fresh;
        // Compared after collecting: a pane whose selection was already known from another pane of
        // the MS-Run adds nothing and stays out of m_panes.
        const std::size_t before = target.annotations.size() + target.peaks.size();
        std::unordered_set<const void*>& known = seen[&target];
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane);
        if (layer != nullptr && layer->GetContainer() != nullptr)
        {
            NDynamicArray<Annotation*> selected;
            layer->GetContainer()->GetSelectedAnnotations(selected);
            for (Annotation* annotation : selected)
                AddOnce(target.annotations, known, annotation);
        }
        if (withPeaks)
        {
            NDynamicArray<BaseSpotOverlay*> peaks;
            pane->GetSpotOverlays().GetSelectedOverlays(peaks);
            for (int i = peaks.GetCount() - 1; i >= 0; --i)
            {
                BaseSpot& peak = peaks[i]->GetSpot();
                const std::vector<Annotation*>& linked = peak.GetLinkedAnnotations();
                if (linked.empty())
                {
                    AddOnce(target.peaks, known, &peak);
                    continue;
                }
                // A selected linked annotation was already collected above. Otherwise the first
                // one stands in for the peak, so a selected peak with annotations gets no further
                // annotation in Apply.
                const bool anySelected =
                    std::any_of(linked.begin(), linked.end(), [layer](const Annotation* a) {
                        return IsSelectedIn(layer, *a);
                    });
                if (!anySelected)
                    AddOnce(target.annotations, known, linked.front());
            }
        }
        if (target.annotations.size() + target.peaks.size() == before)
            continue;
        (void)m_panes.Add(pane);
        if (record == nullptr)
        {
            fresh->pane = pane;
            fresh->gel = gel;
            m_selections.push_back(std::move(fresh));
        }
    }
}

std::string NCopyLabels::BuildMessage(int annotations, int peaks, int runs,
                                      const std::vector<const PasteLabelStruct*>& entries)
{
    std::string message;
    message.reserve(128);
    message += "The following labels ";
    if (annotations > 0)
        message += "will be added to the " + std::to_string(annotations) + " selected annotations ";
    if (peaks > 0)
        message += "and " + std::to_string(peaks) + " peak annotations will be created ";
    message += "in " + std::to_string(runs) + " MS-Runs:";
    for (const PasteLabelStruct* entry : entries)
        message += "\n   \"" + Std(LeadingCharacters(entry->text.GetText(), 100)) +
                   "\" for the category '" + Std(entry->category.GetText()) + "'";
    return message;
}

// Relies on the records of the last CollectSelection and leaves them as they are. A refusal
// returns before anything is pasted, so it needs no undo.
bool NCopyLabels::Apply(int mode, NCmd* command, const std::vector<const PasteLabelStruct*>& entries,
                        const NBaseString& word)
{
    int annotations = 0;
    int peaks = 0;
    for (const auto& record : m_selections)
    {
        annotations += int(record->annotations.size());
        peaks += int(record->peaks.size());
    }
    if (annotations == 0 && peaks == 0)
        return true;
    if (mode > 0)
    {
        static const QuestionKey key;
        const std::string message =
            BuildMessage(annotations, peaks, int(m_selections.size()), entries);
        const NString question(NStr("Are you sure you want to "), word, NStr(" labels?"));
        const NString title = command != nullptr ? command->GetName().GetName() : NString();
        if (!AskQuestion(nullptr, key, title, question, NStr(message.c_str()), NString(), true,
                         NStr("Yes"), NStr("No"), false, false))
            return false;
    }
    // The new values are selected once at the end: selecting a value's labels after each paste
    // would walk the value's growing list again and again.
    std::unordered_set<CategoryLabel*> pasted;
    // The records were collected from the last pane, so going backwards handles the MS-Runs in
    // roughly the order the panes were given. Each record has an undo creator of its own.
    for (auto it = m_selections.rbegin(); it != m_selections.rend(); ++it)
    {
        PaneSelection& record = **it;
        AnnotationsUndoCreator undo(command);
        for (std::size_t k = 0; k < record.annotations.size(); ++k)
        {
            const bool ask = mode == 2 || (mode == 1 && k == 0);
            Annotation& annotation = *record.annotations[k];
            for (const PasteLabelStruct* entry : entries)
                if (entry->PasteTo(annotation, nullptr, &undo, ask))
                    if (AnnotationLabel* label = annotation.FindLabel(entry->category.GetText()))
                        (void)pasted.insert(&label->GetValue());
        }
        // New annotations need a manager to live in. What was pasted onto existing annotations
        // above stays in place without one.
        AnnotationManager* manager = record.gel->GetAnnotationManager();
        if (manager == nullptr)
            continue;
        NDynamicArray<GelPane*> own;
        (void)own.Add(record.pane);
        for (auto peak = record.peaks.rbegin(); peak != record.peaks.rend(); ++peak)
        {
            // The peak's position becomes a rectangle without extent, which marks a point
            // annotation.
            const QPoint at = (*peak)->GetPosition();
            Annotation* annotation = Annotation::CreateAt(*manager, QRect(at.x, at.y, at.x, at.y),
                                                          *peak);
            if (annotation == nullptr)
                continue;
            // The new annotation is recorded once here, which is why PasteTo gets no undo creator
            // below.
            undo.Record(*annotation);
            bool took = false;
            // PasteTo stands before the or, so that each entry is tried; the other way round the
            // first success would skip the rest.
            for (const PasteLabelStruct* entry : entries)
                took = entry->PasteTo(*annotation, &own, nullptr, true) || took;
            if (!took)
                (void)annotation->DeleteLabel(nullptr, true);
        }
    }
    // A value given to a hundred annotations is in the set once and is walked once. Panes that
    // contributed nothing keep their selection state.
    for (CategoryLabel* value : pasted)
        value->SetOverlaysState(m_panes, kSelectEvent);
    return true;
}

/*
 * Copies the selected annotation labels of one MS-Run onto the matching peaks of the other
 * selected MS-Runs. The command entry point gathers panes, runs and a match table from the
 * context; the main function then settles source, destinations and labels, and asks for
 * confirmation, before it changes anything. After that each label is traced to its peak, the peak
 * to its match, and the match to its partner peaks in each destination, whose linked annotations
 * receive the label. Refusals and a declined question return false and leave the annotations as
 * they were.
 */
#include "annotation/MatchedAnnotations.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CopyPasteManager.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NString.h"
#include "base/QuestionKey.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/PaneMatchTable.h"
#include "display/SelectionsUndo.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "prefs/CategoryFilter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The filter requires this bit of a category's definition, so labels of categories without it are
// not copied.
constexpr std::uint32_t kCopyBit = 1u << 6;
const char* const kRefused = "Impossible to copy annotations";

// Only reports, under the command's name; the caller still has to return false itself.
void Refuse(const NCmd& command, const char* detail)
{
    ShowMessage(nullptr, NMessageKind::Error, command.GetName().GetName(), NStr(kRefused),
                NStr(detail), -1);
}

NString Text(const std::string& text)
{
    return NString(text.c_str());
}

/// The peak an annotation stands for: its linked peak, else the peak of gel nearest to its
/// position within 5 pixels.
BaseSpot* PeakOf(const Annotation& annotation, Gel& gel)
{
    if (BaseSpot* linked = annotation.GetLinkedPeak())
        return linked;
    SpotsManager* spots = gel.GetSpotsManager();
    const QRect rect = annotation.GetRect();
    return spots != nullptr ? spots->FindNearestSpot(QPoint(rect.left, rect.top), 5.0) : nullptr;
}
} // namespace

// The first selected pane that has a match table supplies it for the whole copy. If none has one,
// matches ends up null, and CopyMatchedAnnotations then finds no match for any label.
bool CopyMatchedAnnotationsCommand(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    PaneMatchTable* matches = nullptr;
    for (GelPane* pane : panes)
        if ((matches = GelPaneHost::Get().GetMatchTable(*pane)) != nullptr)
            break;
    return CopyMatchedAnnotations(command, panes, context.GetSelectedGels(), matches);
}

// True means the copy was carried out, even if it added no label. matches may be null, but without
// it nothing can be added.
bool CopyMatchedAnnotations(NCmd& command, const NDynamicArray<GelPane*>& panes,
                            const NDynamicArray<Gel*>& selectedRuns, PaneMatchTable* matches)
{
    // 1. The one MS-Run with selected annotations.
    Gel* source = nullptr;
    for (GelPane* pane : panes)
    {
        const OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane);
        if (layer == nullptr || !layer->HasSelectedAnnotations())
            continue;
        // Several panes may show the same MS-Run; only a different one makes the source ambiguous.
        // source is then null, as it is when no pane has a selection, and both cases are refused
        // below.
        if (source != nullptr && source != &pane->GetGel())
        {
            source = nullptr;
            break;
        }
        source = &pane->GetGel();
    }
    if (source == nullptr)
    {
        Refuse(command, "More than one MS-Run have selected annotations. Either select one unique "
                        "MS-Run or deselect some annotations.");
        return false;
    }
    // 2. The destinations.
    std::vector<Gel*> destinations;
    // Null entries, the source itself and repeats are dropped: with A as source, a selection of A,
    // B, B leaves just B. A repeat would otherwise receive the labels twice.
    for (Gel* run : selectedRuns)
        if (run != nullptr && run != source &&
            std::find(destinations.begin(), destinations.end(), run) == destinations.end())
            destinations.push_back(run);
    if (destinations.empty())
    {
        Refuse(command, "No destination MS-Run is selected.");
        return false;
    }
    // 3. The selected copyable labels of the source's panes.
    CategoryFilter filter;
    filter.Require(kCopyBit, true);
    std::vector<AnnotationLabel*> labels;
    std::vector<const AnnotationCategory*> categories;
    for (GelPane* pane : panes)
    {
        if (&pane->GetGel() != source)
            continue;
        const OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane);
        const OverlayAnnotationContainer* container =
            layer != nullptr ? layer->GetContainer() : nullptr;
        // Without an overlay container the index starts at -1 and the loop does not run.
        for (int i = container != nullptr ? container->GetCount() - 1 : -1; i >= 0; --i)
        {
            const OverlayAnnotation* overlay = container->GetOverlay(i);
            for (int l = 0; overlay != nullptr && l < overlay->GetLabelCount(); ++l)
            {
                const OverlayAnnotationLabel* shown = overlay->GetLabel(l);
                if (shown == nullptr || !shown->IsSelected())
                    continue;
                const OverlayAnnotationCategory* category = shown->GetOverlayCategory();
                AnnotationLabel& label = shown->GetLabel();
                // A label without an overlay category counts as visible. The search in labels is
                // needed because panes of the same MS-Run can show the same label, which must be
                // copied only once.
                if (!filter.MatchesInPane(label.GetCategory().GetDefinition(),
                                          category == nullptr || category->IsVisible()) ||
                    std::find(labels.begin(), labels.end(), &label) != labels.end())
                    continue;
                labels.push_back(&label);
                if (std::find(categories.begin(), categories.end(), &label.GetCategory()) ==
                    categories.end())
                    categories.push_back(&label.GetCategory());
            }
        }
    }
    if (labels.empty())
    {
        Refuse(command, "No labels are selected.");
        return false;
    }
    // 4. Confirmation, unless a script runs.
    const NString& title = command.GetName().GetName();
    // A script must not be held up by a question, so it goes straight on. Declining returns before
    // any undo entry is made.
    if (NCommandManager::Instance().IsInteractive())
    {
        static const QuestionKey key;
        const std::string detail = "You will propagate " + std::to_string(labels.size()) +
                                   " labels from " + std::to_string(categories.size()) +
                                   " categories to " + std::to_string(destinations.size()) +
                                   " MS-Runs.";
        if (!AskQuestion(nullptr, key, title, NStr("Are you sure you want to propagate labels?"),
                         Text(detail), NString(), true, NStr("Yes"), NStr("No"), false, false))
            return false;
    }
    // 5. Undo of the selections; one annotation record per destination.
    PushSelectionsUndos(panes, &command, false);
    // Runs parallel to destinations: undos[d] records the changes made in destinations[d], so the
    // two must keep the same order and length.
    std::vector<std::unique_ptr<AnnotationsUndoCreator>> undos;
    for (std::size_t i = 0; i < destinations.size(); ++i)
        undos.push_back(std::make_unique<AnnotationsUndoCreator>(&command));
    // 6. Each label onto the matched peaks of the destinations, the last label first.
    std::vector<int> used;
    int added = 0;
    int notLinked = 0;
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
    {
        AnnotationLabel& label = **it;
        BaseSpot* peak = PeakOf(label.GetAnnotation(), *source);
        // No linked peak and none within reach of the annotation's corner: the label is only
        // counted, for the closing message.
        if (peak == nullptr)
        {
            ++notLinked;
            continue;
        }
        // A null table gives -1 and the label is skipped, so matches is known to be non-null where
        // it is used below. Labels whose peak has no match are not part of the notLinked count.
        const int match = matches != nullptr ? matches->GetMatchIndex(*peak) : -1;
        if (match < 0 || std::find(used.begin(), used.end(), match) != used.end())
            continue;
        used.push_back(match);
        const PasteLabelStruct copy(label);
        for (std::size_t d = destinations.size(); d-- > 0;)
        {
            Gel& run = *destinations[d];
            AnnotationManager* manager = run.GetAnnotationManager();
            if (manager == nullptr)
                continue;
            NDynamicArray<BaseSpot*> partners;
            matches->GetMatchesInGel(match, run, partners);
            for (int h = partners.GetCount() - 1; h >= 0; --h)
            {
                BaseSpot* partner = partners[h];
                if (partner == nullptr || partner == peak)
                    continue;
                Annotation* made = nullptr;
                // A partner peak without an annotation gets one to carry the label; peaks that
                // have some keep them, and the label is pasted to each.
                if (partner->GetLinkedAnnotations().empty())
                {
                    made = Annotation::Create(*manager, -1);
                    made->LinkToPeak(partner);
                }
                // Taken after the creation above so that a new annotation is included, and as a
                // copy, so that pasting cannot disturb the loop over it.
                const std::vector<Annotation*> linked = partner->GetLinkedAnnotations();
                // added counts pastes, not source labels: one label whose two partner peaks have
                // one and two annotations can add 3.
                for (auto a = linked.rbegin(); a != linked.rend(); ++a)
                    if (copy.PasteTo(**a, &panes, undos[d].get(), true))
                        ++added;
                // If the paste was not accepted, the annotation made for it would stay behind
                // empty, so it is removed again.
                if (made != nullptr && made->GetLabelCount() == 0)
                    delete made;
            }
        }
    }
    // Destroys the undo creators now, before the message box, instead of at the end of the
    // function.
    undos.clear();
    // 8. What was done.
    ShowMessage(nullptr, NMessageKind::Information, title,
                Text(std::to_string(added) + " labels were added."),
                notLinked > 0 ? Text(std::to_string(notLinked) +
                                     " labels were not added because they were not linked to spot.")
                              : NString(),
                -1);
    return true;
}

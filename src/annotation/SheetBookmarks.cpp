/*
 * Stores, lists, deletes and restores named views of a sheet's panes, with annotations as the
 * storage. Creating goes from pane to image: VisibleRegion turns zoom and offset into an image
 * rectangle, which SetBookmark writes to the pane's MS-Run. Loading goes the other way, fitting
 * panes to their stored rectangles or copying the view of another sheet's pane through PlaceLike.
 * The commands gather the names first, ask through BookmarkDialogs, and change annotations or
 * views only after the answers, with the undo records tied to the command.
 */
#include "annotation/SheetBookmarks.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryLabel.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "base/QRect.h"
#include "base/QuestionKey.h"
#include "command/NUndoList.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPane.h"
#include "display/ZoomScale.h"
#include "msrun/Gel.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/NDialogComboSelector.h"
#include "ui/NDialogSelector.h"
#include "ui/QResource.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
const NStr kCategory("Bookmark");

/// The program's dialogs.
class DialogBookmarks : public BookmarkDialogs
{
public:
    bool AskName(const NBaseString& title, const NBaseString& message, const NStringArray& names,
                 const NBaseString& proposed, NString& out) override
    {
        NDialogComboSelector dialog(title, message, names,
                                    QWindowResource(NDialogComboSelector::kResourceId));
        dialog.SetText(proposed);
        return dialog.RunAndGetText(out);
    }
    bool ChooseSeveral(const NBaseString& title, const NBaseString& message,
                       const NStringArray& texts, std::vector<int>& out) override
    {
        // Emptied before the dialog runs, so a cancelled dialog leaves no rows from an earlier
        // call.
        out.clear();
        NDialogSelector dialog(title, message, texts, true, nullptr);
        NDynamicArray<int> rows;
        if (!dialog.SelectMany(rows))
            return false;
        out.assign(rows.begin(), rows.end());
        return true;
    }
    bool ChooseOne(const NBaseString& title, const NBaseString& message, const NStringArray& texts,
                   int& out) override
    {
        NDialogSelector dialog(title, message, texts, false, nullptr);
        // Row 0 exists only when there are texts, hence the count check before selecting it.
        if (texts.GetCount() > 0)
            dialog.SetRowSelected(0, true);
        return dialog.SelectOne(out, nullptr);
    }
};

DialogBookmarks g_dialogs;
// Not owned. While it is null, Get() falls back to g_dialogs.
BookmarkDialogs* g_installed = nullptr;

/// v as an int, clamped far inside the int range.
int ClampedInt(long double v)
{
    // Clamping comes before the cast because converting an out-of-range floating value to int is
    // undefined. The limit of 2^30 also leaves room for the "- 1" that VisibleRegion applies
    // afterwards.
    constexpr long double kLimit = 1 << 30;
    return int(std::clamp(v, -kLimit, kLimit));
}

/// The image pixels that pane shows in its parent (the clipping view of its cell), from the
/// zoom and offset asked for last: those of which more than one screen pixel shows (offsets are
/// rounded to whole pixels), through the warp of an aligned pane, cut to the image; empty when
/// none.
QRect VisibleRegion(const GelPane& pane)
{
    const NBaseView* parent = pane.GetParentView();
    const ZoomScale& zoom = pane.GetPaneZoom();
    // Written as !(zoom > 0) so that a NaN zoom is refused along with zero and negative ones; the
    // zoom is a divisor below.
    if (parent == nullptr || !(zoom.x > 0.0f) || !(zoom.y > 0.0f))
        return kEmptyRect;
    const QRect bounds = parent->GetLocalBounds();
    if (bounds.IsEmpty())
        return kEmptyRect;
    // For the first pixel, take edge 0 and zoom 10. Offset -25 gives floor(26 / 10) = 2, and pixel
    // 2 covers [-5, 5). Offset -29 gives floor(30 / 10) = 3, because pixel 2 would cover [-9, 1)
    // and show a single screen pixel.
    const QPoint offset = pane.GetOffset();
    // Pixel p covers [offset + p * zoom, offset + (p + 1) * zoom) of the parent.
    const auto first = [](int edge, int from, float z)
    { return ClampedInt(std::floor((static_cast<long double>(edge) + 1 - from) / z)); };
    // For the last pixel, take edge 99 and zoom 10. Offset -25 gives ceil(124 / 10) - 1 = 12,
    // covering [95, 105). Offset -21 gives ceil(120 / 10) - 1 = 11, because pixel 12 would start
    // at 99 and show one screen pixel.
    const auto last = [](int edge, int from, float z)
    { return ClampedInt(std::ceil((static_cast<long double>(edge) - from) / z)) - 1; };
    QRect region(first(bounds.left, offset.x, zoom.x), first(bounds.top, offset.y, zoom.y),
                 last(bounds.right, offset.x, zoom.x), last(bounds.bottom, offset.y, zoom.y));
    // The region was computed along screen axes. A transposed pane shows image y across the
    // screen, so the axes are swapped back before the unwarping and the cut, which both work in
    // image axes.
    if (pane.IsTransposed())
        region = QRect(region.top, region.left, region.bottom, region.right);
    // first can pass last in a very small view: with one screen pixel at 0, offset 0 and zoom 1,
    // first is 1 and last is -1.
    if (region.IsEmpty())
        return kEmptyRect;
    // Unwarping has to precede the intersection, since the image rectangle is in the MS-Run's own
    // unwarped pixels.
    if (pane.GetWarp() != nullptr)
        region = pane.UnwarpImageRect(region);
    return region.Intersected(pane.GetGel().GetImageRect());
}

/// Where the centre of image point (in the pane's frame: warped when aligned) stands in pane's
/// parent, from the zoom and offset asked for last; rounded as the panes place points.
QPoint PositionInParent(const GelPane& pane, const QPoint& point)
{
    const ZoomScale& zoom = pane.GetPaneZoom();
    // The swap mirrors the one in VisibleRegion, this time from image axes to screen axes, so that
    // x meets the horizontal zoom and offset.
    const QPoint p = pane.IsTransposed() ? QPoint(point.y, point.x) : point;
    // Slightly less than half a pixel keeps the result off the rounding tie: at offset 0 and zoom
    // 1, point 10 gives 10.49999 and rounds to 10.
    return QPoint(
        NearestInt(pane.GetOffset().x + (static_cast<long double>(p.x) + 0.49999L) * zoom.x),
        NearestInt(pane.GetOffset().y + (static_cast<long double>(p.y) + 0.49999L) * zoom.y));
}

QPoint ParentCenter(const GelPane& pane)
{
    const NBaseView* parent = pane.GetParentView();
    return parent != nullptr ? parent->GetLocalBounds().GetCenter() : QPoint(0, 0);
}

/// pane takes other's zoom and shows the centre of other's visible region at the same place
/// relative to the centre of its own clipping view.
void PlaceLike(GelPane& pane, const GelPane& other)
{
    // When the other pane shows nothing of its image there is no centre to copy, and pane keeps
    // its current view.
    const QRect region = VisibleRegion(other);
    if (region.IsEmpty())
        return;
    const QPoint centre = region.GetCenter();
    // The centre is in unwarped image pixels, which both panes share when they show the same
    // MS-Run. Each pane warps it for itself, as their alignments may differ.
    const QPoint at = PositionInParent(other, other.WarpImagePoint(centre));
    const QPoint from = ParentCenter(other);
    const QPoint to = ParentCenter(pane);
    // The distance from the centre is kept, not the absolute place: if other's centre is (200,
    // 150) and the point stands at (203, 148), a pane centred on (300, 100) shows it at (303, 98).
    pane.ShowImagePointAt(pane.WarpImagePoint(centre),
                          QPoint(to.x + at.x - from.x, to.y + at.y - from.y), other.GetPaneZoom());
}
} // namespace

BookmarkDialogs& BookmarkDialogs::Get()
{
    return g_installed != nullptr ? *g_installed : g_dialogs;
}

BookmarkDialogs* BookmarkDialogs::Install(BookmarkDialogs* dialogs)
{
    // The previous pointer is returned so that a caller can restore it with a second Install.
    BookmarkDialogs* previous = g_installed;
    g_installed = dialogs;
    return previous;
}

bool GetBookmarkRect(Gel& gel, const NBaseString& name, QRect& out)
{
    AnnotationManager* manager = gel.GetAnnotationManager();
    AnnotationCategory* category = manager != nullptr ? manager->FindCategory(kCategory) : nullptr;
    // FindValue resolves the name once; the loop below then compares the addresses of value
    // objects instead of comparing texts for each label.
    CategoryLabel* value = category != nullptr ? category->FindValue(name) : nullptr;
    if (value == nullptr)
        return false;
    // The first annotation in the MS-Run's order that carries the name.
    const AnnotationContainer& container = manager->GetContainer();
    for (int i = 0; i < container.GetCount(); ++i)
    {
        const Annotation& annotation = *container[i];
        for (int k = 0; k < annotation.GetLabelCount(); ++k)
            if (&annotation.GetLabel(k)->GetValue() == value)
            {
                out = annotation.GetRect();
                return true;
            }
    }
    return false;
}

void DeleteBookmark(Gel& gel, const NBaseString& name, AnnotationsUndoCreator* undo)
{
    AnnotationManager* manager = gel.GetAnnotationManager();
    if (manager == nullptr)
        return;
    // Names differing only in case are one name: every such value goes. The category and the
    // value may delete themselves with their last label, so both are looked up again each time.
    for (;;)
    {
        AnnotationCategory* category = manager->FindCategory(kCategory);
        CategoryLabel* value = category != nullptr ? category->FindValue(name) : nullptr;
        if (value == nullptr)
            return;
        // The users are gathered into a separate list first, because deleting labels inside the
        // loop changes who uses the value.
        std::vector<AnnotationLabel*> labels;
        value->GetUsers(labels);
        // A value without users would be found again on each turn, so leaving here keeps the outer
        // loop from running forever.
        if (labels.empty())
            return;
        for (AnnotationLabel* label : labels)
        {
            Annotation& annotation = label->GetAnnotation();
            // Recorded whatever its other labels: an undo must bring the name back to it too.
            if (undo != nullptr)
                undo->Record(annotation);
            (void)annotation.DeleteLabel(label, true);
        }
    }
}

void SetBookmark(Gel& gel, const QRect& rect, const NBaseString& name, AnnotationsUndoCreator* undo)
{
    AnnotationManager* manager = gel.GetAnnotationManager();
    if (manager == nullptr)
        return;
    // Removing the old holders first leaves the new annotation as the only one with this name on
    // the MS-Run, so GetBookmarkRect cannot pick an older rectangle.
    DeleteBookmark(gel, name, undo);
    Annotation* annotation = Annotation::CreateAt(*manager, rect, nullptr);
    // Recorded without labels: its undo deletes it again.
    if (undo != nullptr)
        undo->Record(*annotation);
    // If the label cannot be set, the annotation is removed again, so none stays behind without a
    // bookmark name.
    if (annotation->SetLabel(kCategory, name) == nullptr)
        annotation->GetContainer().DeleteAnnotations({annotation});
}

void ListBookmarks(Gel& gel, NStringArray& out)
{
    // Emptied before the early return, so callers get an empty list, not a stale one, when the
    // MS-Run has no bookmarks.
    out.DeleteAll();
    AnnotationManager* manager = gel.GetAnnotationManager();
    AnnotationCategory* category = manager != nullptr ? manager->FindCategory(kCategory) : nullptr;
    if (category == nullptr)
        return;
    const AnnotationContainer& container = manager->GetContainer();
    for (int i = 0; i < container.GetCount(); ++i)
    {
        const Annotation& annotation = *container[i];
        for (int k = 0; k < annotation.GetLabelCount(); ++k)
        {
            const AnnotationLabel& label = *annotation.GetLabel(k);
            // Only the first spelling met is listed: after "View", a label "view" counts as
            // already present.
            if (&label.GetCategory() == category && out.IndexOf(label.GetValueText(), false) < 0)
                (void)out.Add(label.GetValueText());
        }
    }
}

void CollectBookmarkNames(const NDynamicArray<Gel*>& gels, NStringArray& out)
{
    out.DeleteAll();
    NStringArray names;
    for (Gel* gel : gels)
    {
        // ListBookmarks empties names on each call, which lets one array serve all the MS-Runs.
        ListBookmarks(*gel, names);
        for (int i = 0; i < names.GetCount(); ++i)
            if (out.IndexOf(*names[i], false) < 0)
                (void)out.Add(*names[i]);
    }
}

void FindSheetsShowingGels(const NDynamicArray<Gel*>& gels, NDynamicArray<Sheet*>& out)
{
    (void)out.SetCount(0);
    SheetsManager* manager = GetSheetsManager();
    if (manager == nullptr)
        return;
    NDynamicArray<Sheet*> sheets;
    manager->GetSheets(sheets);
    // The inner loop stops at the first match, so a sheet showing several of the gels is added
    // once.
    for (Sheet* sheet : sheets)
        for (Gel* gel : gels)
            if (sheet->FindPaneOfGel(*gel) != nullptr)
            {
                (void)out.Add(sheet);
                break;
            }
}

void CreateBookmark(NCmd& command, Sheet& sheet)
{
    const NStr title("Create Bookmark");
    NDynamicArray<Gel*> gels;
    sheet.GetAllGels(gels);
    NStringArray names;
    CollectBookmarkNames(gels, names);
    // Built from the count: three existing names propose "Bookmark 4". That name may already be
    // taken, in which case the replace question below applies.
    const std::string proposed = "Bookmark " + std::to_string(names.GetCount() + 1);
    NString name;
    if (!BookmarkDialogs::Get().AskName(title, NStr("Enter the Bookmark name."), names,
                                        NStr(proposed.c_str()), name))
        return;
    // Stored names are trimmed: compared untrimmed, " A" would make a second bookmark "A".
    name.Trim(false);
    // Both trims come before the empty check, so a name made only of blanks ends the command with
    // nothing changed.
    name.Trim(true);
    if (name.IsEmpty())
        return;
    if (names.IndexOf(name, false) >= 0 &&
        !AskQuestion(nullptr, QuestionKey::NoKey, title,
                     NStr("Do you want to replace the existing bookmark?"),
                     NStr("A bookmark with the same name already exists."), NString::Empty(), true,
                     NStr("Yes"), NStr("No"), false, false))
        return;
    NDynamicArray<GelPane*> panes;
    sheet.GetAllPanes(panes);
    AnnotationsUndoCreator undo(&command);
    // SetBookmark replaces the earlier rectangle of the same name. If two panes show one MS-Run,
    // the later call wins, and going backwards that is the pane with the lower index.
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        const QRect region = VisibleRegion(*panes[i]);
        // A pane scrolled off its image has no view to keep.
        if (!region.IsEmpty())
            SetBookmark(panes[i]->GetGel(), region, name, &undo);
    }
}

void DeleteBookmarks(NCmd& command, Sheet& sheet)
{
    const NStr title("Delete Bookmark");
    NDynamicArray<Gel*> gels;
    sheet.GetAllGels(gels);
    NStringArray names;
    CollectBookmarkNames(gels, names);
    if (names.GetCount() == 0)
    {
        ShowMessage(nullptr, NMessageKind::Information, title,
                    NStr("Impossible to delete bookmarks"),
                    NStr("There are no bookmarks to delete."), -1);
        return;
    }
    std::vector<int> chosen;
    if (!BookmarkDialogs::Get().ChooseSeveral(title, NStr("Please select bookmarks to delete"),
                                              names, chosen) ||
        chosen.empty())
        return;
    AnnotationsUndoCreator undo(&command);
    for (const int row : chosen)
    {
        // Rows index names directly and come from replaceable dialogs, so one outside the list is
        // skipped.
        if (row < 0 || row >= names.GetCount())
            continue;
        // An MS-Run that lacks the name needs no check here; DeleteBookmark returns without
        // changing it.
        for (int g = gels.GetCount() - 1; g >= 0; --g)
            DeleteBookmark(*gels[g], *names[row], &undo);
    }
}

void LoadBookmark(NCmd& command, Sheet& sheet)
{
    const NStr title("Load Bookmark");
    NDynamicArray<GelPane*> panes;
    sheet.GetAllPanes(panes);
    NDynamicArray<Gel*> gels;
    sheet.GetAllGels(gels);
    NStringArray names;
    CollectBookmarkNames(gels, names);
    NDynamicArray<Sheet*> showing;
    // The result can include the sheet being loaded into, which the loop below leaves out of the
    // choices.
    FindSheetsShowingGels(gels, showing);
    NDynamicArray<Sheet*> others;
    NStringArray choices;
    for (Sheet* other : showing)
        if (other != &sheet)
        {
            (void)others.Add(other);
            (void)choices.Add(NString(NStr("Sheet "), other->GetTitle()));
        }
    (void)choices.Append(names);
    if (choices.GetCount() == 0)
    {
        ShowMessage(nullptr, NMessageKind::Information, title, NStr("Impossible to load bookmarks"),
                    NStr("There are no bookmarks to load."), -1);
        return;
    }
    int chosen = -1;
    if (!BookmarkDialogs::Get().ChooseOne(title, NStr("Please select a bookmark to load."), choices,
                                          chosen) ||
        chosen < 0 || chosen >= choices.GetCount())
        return;
    // Sheets come first in choices, then names. With two other sheets and three names, rows 0 and
    // 1 pick a sheet, while row 3 is the second name.
    Sheet* source = chosen < others.GetCount() ? others[chosen] : nullptr;
    const NString name = source == nullptr ? *choices[chosen] : NString();

    // Recorded before any pane moves, and for all panes, since those set aside are moved at the
    // end too.
    RecordUndoForEach(panes, &command, GelMoveZoomUndo::Create);
    GelPane* guide = nullptr;
    GelPane* firstPlaced = nullptr;
    NDynamicArray<GelPane*> aside;
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        GelPane& pane = *panes[i];
        bool placed = false;
        if (source != nullptr)
        {
            // A pane whose MS-Run is not shown in the source sheet stays unplaced and goes to
            // aside.
            if (const GelPane* other = source->FindPaneOfGel(pane.GetGel()))
            {
                PlaceLike(pane, *other);
                placed = true;
            }
        }
        else
        {
            QRect region;
            if (GetBookmarkRect(pane.GetGel(), name, region))
            {
                pane.FitRect(region, false);
                placed = true;
            }
        }
        if (!placed)
        {
            (void)aside.Add(&pane);
            continue;
        }
        // The loop runs backwards, so this is the placed pane with the highest index.
        if (firstPlaced == nullptr)
            firstPlaced = &pane;
        // The reference pane becomes the guide only if it was placed itself; otherwise its view
        // has nothing to do with the chosen bookmark, and firstPlaced takes the role.
        if (&pane == sheet.GetReference())
            guide = &pane;
    }
    if (guide == nullptr)
        guide = firstPlaced;
    // The guide's centre from the view just asked for: its frame may not be read yet.
    if (guide != nullptr && aside.GetCount() > 0)
    {
        // If the guide shows nothing of its image there is no centre to follow, and the panes in
        // aside keep their views.
        const QRect region = VisibleRegion(*guide);
        if (!region.IsEmpty())
            guide->SynchronizeOnPoint(aside, region.GetCenter());
    }
}

// The landmark tool: presses and drags in the panes of a match set, the anchors' annotations
// and their "Landmark" labels, and the drawing of the landmarks.

#include "annotation/LandmarkTool.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/LandmarkCategory.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "base/QuestionKey.h"
#include "command/ClickCmd.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "match/LandmarkManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/SheetPaneHost.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/QMouseTrack.h"

#include <algorithm>
#include <cstdint>

namespace
{
// Half the side of a landmark's box, in view coordinates. It sizes the area where a press hits an
// anchor and limits the search for the nearest annotation, so both keep their size on screen when
// the pane is zoomed.
constexpr int kBoxHalf = 15;
constexpr int kSelectEvent = 4;
// Colour table entries: orange, green and yellow.
constexpr int kPlacedColour = 51;
constexpr int kCurrentColour = 35;
constexpr int kFeedbackColour = 11;

// Labels are found, set and deleted under this one name and NearestLandmark looks up the category
// by it, so the uses have to share the constant.
const NStr kLandmark("Landmark");

using Manager = LandmarkManager;

// The box reaches kBoxHalf to each side: a centre of (100, 80) gives left 85, top 65, right 115
// and bottom 95.
QRect BoxAround(const QPoint& centre)
{
    return QRect(centre.x - kBoxHalf, centre.y - kBoxHalf, centre.x + kBoxHalf,
                 centre.y + kBoxHalf);
}

// One coordinate equal to kNoPosition is enough for the anchor to count as having none. A position
// does not mean the anchor is placed: when its label is destroyed the state goes to None, but x
// and y stay.
bool HasPosition(const Manager::LandmarkAnchor& anchor)
{
    return anchor.x != Manager::kNoPosition && anchor.y != Manager::kNoPosition;
}

/// The anchor's landmark box in pane, in its view coordinates.
QRect AnchorBox(const GelPane& pane, const Manager::LandmarkAnchor& anchor)
{
    return BoxAround(pane.ModelToViewPoint(QPoint(anchor.x, anchor.y)));
}

AnnotationManager* AnnotationsOf(Gel& gel)
{
    return gel.GetAnnotationManager();
}

// A pane without a sheet leaves out untouched. SelectRowLabels then has no overlays to change, and
// Manager::Draw gets no shown columns and so draws no predicted anchor.
void SheetPanes(const GelPane& pane, NDynamicArray<GelPane*>& out)
{
    GelPaneHost& host = GelPaneHost::Get();
    if (Sheet* sheet = host.GetSheetState(pane).sheet)
        host.GetSheetPanes(*sheet, out);
}

/// The landmark labels of a row selected in the panes of pane's sheet (row null: only the
/// unselection).
void SelectRowLabels(const GelPane& pane, const Manager::Row* row)
{
    NDynamicArray<GelPane*> panes;
    SheetPanes(pane, panes);
    // The panes are cleared even when row is null; otherwise the labels of the row that was
    // current before would stay selected beside the new ones.
    for (GelPane* each : panes)
    {
        if (OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*each))
            layer->UnselectAll();
        each->Invalidate();
    }
    if (row == nullptr)
        return;
    // Anchors without an annotation, such as the single anchor of a row just started, have no
    // label to select and are passed over.
    for (auto it = row->anchors.rbegin(); it != row->anchors.rend(); ++it)
        if (it->annotation != nullptr)
            if (AnnotationLabel* label = it->annotation->FindLabel(kLandmark))
                label->SetOverlaysState(panes, kSelectEvent);
}

/// The undo names of placing an anchor, made on first use and kept.
NCmd* LandmarkCommand(bool move)
{
    static ClickCmd* create = nullptr;
    static ClickCmd* moveCommand = nullptr;
    // A reference to the pointer, so that a command made below is stored in the static it was
    // chosen from and found there by the next call.
    ClickCmd*& made = move ? moveCommand : create;
    if (made == nullptr)
        made = new ClickCmd(NStr(move ? "Move Landmark" : "Create Landmark"), 16, false);
    return made->GetCommand();
}

const QuestionKey& DeleteQuestionKey()
{
    static const QuestionKey key;
    return key;
}

/// The drag of an anchor: past the threshold the anchor follows the pointer, snapped; the
/// feedback circle is drawn XOR into the pane's drawing.
class LandmarkMouseTask : public QMouseTrack
{
public:
    // position is in model coordinates and starts at the anchor's own point, so a press that never
    // becomes a drag leaves it there.
    LandmarkMouseTask(GelPane& pane, const QPoint& start)
        : QMouseTrack(&pane, false, 0.25), position(start), m_pane(pane)
    {
    }

    QPoint position;
    // How far, in view coordinates and on either axis, the pointer may wander while the press
    // still counts as a click: 12 is a click, 13 starts the drag.
    int threshold = 12;
    bool moved = false;

protected:
    void Track(const QPoint& point) override
    {
        // The step that passes the threshold only sets moved; position follows the pointer from
        // the next step on. Once set, moved stays set, so going back to the press point does not
        // turn the drag into a click.
        if (moved)
            position = SnapLandmarkPoint(m_pane, point);
        else if (std::abs(point.x - GetPressPoint().x) > threshold ||
                 std::abs(point.y - GetPressPoint().y) > threshold)
            moved = true;
        DrawFeedback();
    }
    // Drawing the same circle a second time in XOR removes it. This works only while position is
    // still the one the circle was drawn at.
    void Erase() override { DrawFeedback(); }

private:
    void DrawFeedback()
    {
        if (QDrawContext* context = GetDrawContext())
            DrawLandmarkCircle(*context, m_pane.ModelToViewPoint(position), kFeedbackColour, 12, 6,
                               true);
    }

    GelPane& m_pane;
};

/// The landmark press and drawing hooks of the sheets' panes.
bool OfferPress(GelPane& pane, const NMouseEvent& event, bool landmarkMode)
{
    Manager* manager = Manager::FromGel(pane.GetGel());
    if (manager == nullptr)
        return false;
    // The mode has to reach the manager before the press, because RunMouseTask declines presses
    // while the landmarks are hidden.
    manager->SetVisible(landmarkMode);
    return manager->RunMouseTask(event, pane);
}

void DrawOf(GelPane& pane, QDrawContext& context)
{
    if (Manager* manager = Manager::FromGel(pane.GetGel()))
        manager->Draw(context, pane);
}

// An annotation without an MS-Run, or one whose MS-Run has no landmark manager, has no anchor to
// update and is ignored.
void OnMoved(Annotation& annotation)
{
    if (Gel* gel = annotation.GetGel())
        if (Manager* manager = Manager::FromGel(*gel))
            manager->OnLabelChanged(annotation);
}

void OnDestroyed(Annotation& annotation)
{
    if (Gel* gel = annotation.GetGel())
        if (Manager* manager = Manager::FromGel(*gel))
            manager->OnLabelDestroyed(annotation);
}
} // namespace

// The order decides: a peak at the point wins over annotations, and the plain model point is
// returned only when neither is found. The drag calls this for its steps past the threshold, so
// the feedback circle jumps to the same targets a press would take.
QPoint SnapLandmarkPoint(const GelPane& pane, const QPoint& viewPoint)
{
    const QPoint q = pane.ViewToModelPoint(viewPoint);
    Gel& gel = pane.GetGel();
    if (SpotsManager* spots = gel.GetSpotsManager())
        if (BaseSpot* peak = spots->FindSpotAt(q))
            return peak->GetPosition();
    std::vector<Annotation*> near;
    FindAnnotationsNear(pane, q, near);
    if (!near.empty())
    {
        const QRect r = near.front()->GetRect();
        return QPoint(r.left, r.top);
    }
    return q;
}

// Two passes over the container. The first can list several annotations, in container order; the
// second runs only if the first found none, and adds at most one. out is cleared up front, so it
// is empty when the MS-Run has no annotation manager.
void FindAnnotationsNear(const GelPane& pane, const QPoint& point, std::vector<Annotation*>& out)
{
    out.clear();
    AnnotationManager* annotations = AnnotationsOf(pane.GetGel());
    if (annotations == nullptr)
        return;
    const AnnotationContainer& container = annotations->GetContainer();
    for (int i = 0; i < container.GetCount(); ++i)
        if (container[i]->GetRect().Contains(point))
            out.push_back(container[i]);
    if (!out.empty())
        return;
    // The box is laid out in view coordinates and then converted back, so the reach in model units
    // shrinks as the pane is zoomed in.
    const QRect box = pane.ViewToModelRect(BoxAround(pane.ModelToViewPoint(point)));
    const QPoint size = box.GetSize();
    const long long half = std::min(size.x, size.y) / 2;
    // Squared distances are compared, in long long so that large coordinates don't overflow. With
    // one view unit per model unit, half is 15 and best starts at 225: a corner 9 and 11 away
    // gives 202 and is taken, one 9 and 12 away gives 225 and is not.
    long long best = half * half;
    Annotation* nearest = nullptr;
    for (int i = 0; i < container.GetCount(); ++i)
    {
        const QRect r = container[i]->GetRect();
        const long long dx = (long long)r.left - point.x;
        const long long dy = (long long)r.top - point.y;
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            nearest = container[i];
        }
    }
    if (nearest != nullptr)
        out.push_back(nearest);
}

// With a null found the call only answers whether there is one. It sees just what
// FindAnnotationsNear lists: if the rectangle of an unlabelled annotation holds the point, a
// landmark whose corner is merely close by is not considered.
bool FindLandmarkAnnotationAt(const GelPane& pane, const QPoint& point, Annotation** found)
{
    std::vector<Annotation*> near;
    FindAnnotationsNear(pane, point, near);
    for (Annotation* annotation : near)
        if (annotation->FindLabel(kLandmark) != nullptr)
        {
            if (found != nullptr)
                *found = annotation;
            return true;
        }
    return false;
}

void DrawLandmarkCircle(QDrawContext& context, const QPoint& centre, int colour, int radius,
                        int width, bool xorMode)
{
    if (xorMode)
        context.SetXorPen(colour, width);
    else
        context.SetPen(colour, width);
    // The stroke is centred on the ellipse, so the ellipse is drawn in by part of the pen: radius
    // 12 with width 6 gives 12 - 5 / 2 = 10, while width 1 leaves 12.
    const int r = radius - (width - 1) / 2;
    context.DrawEllipse(QRect(centre.x - r, centre.y - r, centre.x + r, centre.y + r));
    // Left in XOR, the context would combine whatever is drawn next with the pixels below it.
    if (xorMode)
        context.SetRasterMode(QDrawContext::kModeCopy);
}

// Relinks the anchor and moves the "Landmark" label along with the link. The old annotation loses
// its label but is not deleted here. Passing the annotation already linked changes nothing, not
// even state or position.
void Manager::LandmarkAnchor::SetAnnotation(Annotation* a)
{
    if (a == annotation)
        return;
    if (Annotation* old = annotation)
    {
        // Unlinked first: the label's going finds no anchor.
        annotation = nullptr;
        if (AnnotationLabel* label = old->FindLabel(kLandmark))
            (void)old->DeleteLabel(label, true);
    }
    // The link is set before the label is, so that a lookup through FindRowOfAnnotation during
    // SetLabel already finds this anchor.
    annotation = a;
    if (a == nullptr)
    {
        // x and y are kept; the state alone marks the anchor as empty.
        state = None;
        spotId = -1;
        return;
    }
    state = Placed;
    // The annotation's corner replaces whatever point the anchor had. The label's "?" is a
    // placeholder until LabelRow writes the row's number.
    const QRect r = a->GetRect();
    x = r.left;
    y = r.top;
    (void)a->SetLabel(kLandmark, NStr("?"));
    spotId = a->GetLinkedPeakId();
}

namespace
{
/// The annotations and "Landmark" labels of a renumbered row.
void LabelRow(Manager::Row& row)
{
    std::vector<Manager::LandmarkAnchor>& anchors = row.anchors;
    Manager* manager = row.manager;
    // Labels count from 1 while rows count from 0: the row with index 0 is labelled "1".
    const NNumberStr text(row.index + 1, 0);
    for (int c = int(anchors.size()) - 1; c >= 0; --c)
    {
        Manager::LandmarkAnchor& anchor = anchors[std::size_t(c)];
        Gel* gel = manager->GetGel(c);
        AnnotationManager* annotations = gel != nullptr ? AnnotationsOf(*gel) : nullptr;
        // Predicted anchors are not labelled, and neither are columns whose MS-Run or annotation
        // manager is not available.
        if (annotations == nullptr || anchor.state != Manager::Placed || !HasPosition(anchor))
            continue;
        if (anchor.annotation == nullptr)
        {
            const QPoint point(anchor.x, anchor.y);
            Annotation* found =
                annotations->GetContainer().FindAtRect(QRect(point.x, point.y, point.x, point.y));
            // An annotation at the point that is linked to a different peak is not this
            // landmark's; taking it would tie the anchor to the wrong peak, so a new one is made
            // instead.
            if (found != nullptr && anchor.spotId >= 0 && found->GetLinkedPeakId() != anchor.spotId)
                found = nullptr;
            if (found == nullptr)
            {
                // A landmark brought back by undo takes its annotation's identifier again.
                const int id = anchor.annotationId >= 0 && annotations->GetContainer().Find(
                                                               anchor.annotationId) == nullptr
                                   ? anchor.annotationId
                                   : -1;
                found = Annotation::Create(*annotations, id);
                found->SetPosition(point);
                if (anchor.spotId >= 0)
                    if (SpotsManager* spots = gel->GetSpotsManager())
                        if (BaseSpot* peak = spots->FindSpot(anchor.spotId))
                            found->LinkToPeak(peak);
            }
            // The kept identifier serves once. From here on the annotation pointer is the link.
            anchor.annotationId = -1;
            anchor.SetAnnotation(found);
            // The annotation's corner, not the peak's, is the anchor's point.
            anchor.x = point.x;
            anchor.y = point.y;
        }
        (void)anchor.annotation->SetLabel(kLandmark, text);
    }
}

} // namespace

// A placed anchor is drawn for every row; a predicted one only for the current row, once its shown
// flag is set, and while one of the columns in shown has a placed anchor. An anchor in state None
// draws nothing, which RunMouseTask uses to hide it during a drag.
void Manager::Row::Draw(QDrawContext& context, const GelPane& pane, int column,
                        const std::vector<int>& shown) const
{
    const LandmarkAnchor& anchor = anchors[std::size_t(column)];
    if (!HasPosition(anchor))
        return;
    const bool current = manager->GetCurrentRow() == this;
    const QPoint p = pane.ModelToViewPoint(QPoint(anchor.x, anchor.y));
    if (anchor.state == Placed)
    {
        DrawLandmarkCircle(context, p, kPlacedColour, 12, 6, false);
        if (current)
            DrawLandmarkCircle(context, p, kCurrentColour, 14, 3, false);
        context.SetPen(kPlacedColour, 1);
        context.DrawCross(p, 3);
        return;
    }
    if (!current || anchor.state != Predicted || !anchor.shown)
        return;
    const bool anyPlaced = std::any_of(
        shown.begin(), shown.end(), [&](int c) { return anchors[std::size_t(c)].state == Placed; });
    if (!anyPlaced)
        return;
    DrawLandmarkCircle(context, p, kCurrentColour, 14, 3, false);
    DrawLandmarkCircle(context, p, kPlacedColour, 12, 1, false);
    context.SetPen(kPlacedColour, 3);
    context.DrawCross(p, 6);
}

void Manager::Draw(QDrawContext& context, const GelPane& pane)
{
    const int column = FindGel(pane.GetGel());
    if (!m_visible || column < 0)
        return;
    NDynamicArray<GelPane*> panes;
    SheetPanes(pane, panes);
    std::vector<int> shown;
    for (GelPane* each : panes)
    {
        const int c = FindGel(each->GetGel());
        // Several panes of the sheet can show the same MS-Run, so a column is listed only once.
        if (c >= 0 && std::find(shown.begin(), shown.end(), c) == shown.end())
            shown.push_back(c);
    }
    // The current row is left for last so that it lies on top. It also needs its own call because
    // a row just started is held by m_currentRow and is not in the list yet.
    for (int i = GetRowCount() - 1; i >= 0; --i)
        if (GetRow(i) != m_currentRow)
            GetRow(i)->Draw(context, pane, column, shown);
    if (m_currentRow != nullptr)
        m_currentRow->Draw(context, pane, column, shown);
}

// False means the press was not taken, which happens only while the landmarks are hidden; in an
// MS-Run outside the match set it is taken without effect. On the current row's box a double click
// commits the anchor, a right press offers deletion and any other press drags. Elsewhere a right
// press releases the row, and other presses select or start one.
bool Manager::RunMouseTask(const NMouseEvent& event, GelPane& pane)
{
    if (!m_visible)
        return false;
    const int column = FindGel(pane.GetGel());
    if (column < 0)
        return true;
    const QPoint p = event.GetPositionIn(pane);
    if (m_currentRow != nullptr)
    {
        LandmarkAnchor& anchor = m_currentRow->anchors[std::size_t(column)];
        // A predicted anchor that is not shown yet is not drawn, so a press there must not hit it.
        const bool hittable = anchor.state == Placed || (anchor.state == Predicted && anchor.shown);
        if (hittable && HasPosition(anchor) && AnchorBox(pane, anchor).Contains(p))
        {
            if (event.doubleClick)
            {
                // Committing the anchor at its own point is how a predicted anchor becomes a
                // placed one without being moved.
                CommitAnchor(QPoint(anchor.x, anchor.y), column, pane);
                InvalidateRow(m_currentRow, -1);
                PredictAfterClick(pane);
            }
            else if (event.button == NMouseEvent::kRight)
            {
                AnnotationLabel* label = anchor.annotation != nullptr
                                             ? anchor.annotation->FindLabel(kLandmark)
                                             : nullptr;
                // With no label there is no stored landmark to delete, so the right press just
                // lets go of the row.
                if (label == nullptr)
                {
                    ReleaseCurrentRow();
                    return true;
                }
                if (AskQuestion(nullptr, DeleteQuestionKey(), NStr("Delete Landmark"),
                                NStr("Do you really want to delete this landmark?"), NStr(""),
                                NStr(""), true, NStr("Yes"), NStr("No"), false, false))
                    (void)label->GetAnnotation().DeleteLabel(label, true);
                return true;
            }
            else
            {
                InvalidateRow(m_currentRow, -1);
                const int state = anchor.state;
                // In state None, Row::Draw skips the anchor, so it does not stay painted at its
                // old place while the feedback circle moves. The old state is saved above and has
                // to be put back afterwards.
                anchor.state = None;
                LandmarkMouseTask task(pane, QPoint(anchor.x, anchor.y));
                pane.Invalidate();
                task.Run(p);
                // The row may have gone while the task ran.
                if (m_currentRow != nullptr)
                {
                    // The anchor is looked up again because the earlier reference may belong to a
                    // row that is gone. The state is restored before CommitAnchor, which counts
                    // the placed anchors; without a move the press was a click and nothing is
                    // committed.
                    LandmarkAnchor& dragged = m_currentRow->anchors[std::size_t(column)];
                    dragged.state = state;
                    if (task.moved)
                        CommitAnchor(task.position, column, pane);
                    InvalidateRow(m_currentRow, -1);
                }
                PredictAfterClick(pane);
            }
            SelectRowLabels(pane, m_currentRow);
            return true;
        }
        if (event.button == NMouseEvent::kRight)
        {
            ReleaseCurrentRow();
            return true;
        }
    }
    SelectOrStartRow(pane, p);
    PredictAfterClick(pane);
    return true;
}

// Rows are searched from the last, so where boxes overlap the later row is picked. If none is hit,
// a row is started with one placed anchor but without annotation or undo entry; CommitAnchor adds
// these once a second anchor is placed.
void Manager::SelectOrStartRow(GelPane& pane, const QPoint& viewPoint)
{
    ReleaseCurrentRow();
    const int column = FindGel(pane.GetGel());
    if (column < 0)
        return;
    for (int i = GetRowCount() - 1; i >= 0; --i)
    {
        const LandmarkAnchor& anchor = GetRow(i)->anchors[std::size_t(column)];
        if (HasPosition(anchor) && AnchorBox(pane, anchor).Contains(viewPoint))
        {
            m_currentRow = GetRow(i);
            SelectRowLabels(pane, m_currentRow);
            return;
        }
    }
    // Until CommitAnchor hands it to AppendRow, m_currentRow holds the only pointer to this row.
    auto* row = new Row(*this, GetGelCount());
    m_currentRow = row;
    LandmarkAnchor& anchor = row->anchors[std::size_t(column)];
    const QPoint point = SnapLandmarkPoint(pane, viewPoint);
    anchor.x = point.x;
    anchor.y = point.y;
    anchor.state = Placed;
    InvalidateRow(row, column);
    SelectRowLabels(pane, row);
}

void Manager::CommitAnchor(const QPoint& point, int column, GelPane& pane)
{
    Row* row = m_currentRow;
    if (row == nullptr || column < 0 || column >= int(row->anchors.size()))
        return;
    LandmarkAnchor& anchor = row->anchors[std::size_t(column)];
    // Counts the placed anchors as they will be after the commit: confirming a predicted anchor
    // beside one placed anchor gives 1 + 1 = 2, moving the only placed anchor gives 1. Below 2
    // there is no landmark yet, and neither undo nor annotations are made.
    const int count = row->CountPlaced() + (anchor.state != Placed ? 1 : 0);
    Annotation* near = nullptr;
    const bool onLabel = FindLandmarkAnnotationAt(pane, point, &near);
    if (count < 2)
    {
        if (onLabel)
        {
            Row* linked = FindRowOfAnnotation(column, near);
            // A row with a negative index is not in the list, so it is deleted here; a listed row
            // belongs to the list and is merely left. The label's row becomes current, or none if
            // no row holds that annotation.
            if (row->index < 0 && linked != row)
            {
                m_currentRow = nullptr;
                delete row;
            }
            m_currentRow = linked;
            return;
        }
        anchor.x = point.x;
        anchor.y = point.y;
        anchor.state = Placed;
        return;
    }
    (void)PushUndo(LandmarkCommand(anchor.annotation != nullptr));
    if (onLabel)
    {
        Row* other = FindRowOfAnnotation(column, near);
        if (other == row)
            return;
        // Dropping the anchor on another row's landmark merges the two: that row's placed anchors
        // move into this one, replacing the positions it had in those columns.
        if (other != nullptr)
            for (int c = int(other->anchors.size()) - 1; c >= 0; --c)
            {
                LandmarkAnchor& from = other->anchors[std::size_t(c)];
                if (from.state != Placed)
                    continue;
                LandmarkAnchor& to = row->anchors[std::size_t(c)];
                to.x = from.x;
                to.y = from.y;
                to.state = Placed;
                // This takes the label off the other row's annotation. EnsureAnchorAnnotation
                // could not reuse the annotation in the pane's own MS-Run while the label was
                // still there.
                from.SetAnnotation(nullptr);
            }
    }
    // Written after the merge, so that the committed point wins over the one copied from the other
    // row in this column.
    anchor.x = point.x;
    anchor.y = point.y;
    anchor.state = Placed;
    // All placed anchors are visited, not just the committed one, because the row's first anchor
    // has had no annotation until now.
    for (int c = int(row->anchors.size()) - 1; c >= 0; --c)
        if (row->anchors[std::size_t(c)].state == Placed)
            EnsureAnchorAnnotation(c, pane);
    if (row->index < 0)
    {
        // Set before appending, while the count does not include this row: with three rows listed
        // it becomes 3, which LabelRow shows as "4". From AppendRow on the list owns the row.
        row->index = GetRowCount();
        AppendRow(std::unique_ptr<Row>(row));
        m_currentRow = row;
    }
    SetModified();
}

void Manager::PredictAfterClick(GelPane& pane)
{
    const int column = FindGel(pane.GetGel());
    Row* row = m_currentRow;
    if (row == nullptr || column < 0)
        return;
    LandmarkAnchor& clicked = row->anchors[std::size_t(column)];
    if (clicked.state == Predicted)
        clicked.shown = true;
    NPopulationLeaf* leaf = pane.GetGel().GetLeaf();
    NPopulation* parent = leaf != nullptr ? leaf->GetParent() : nullptr;
    if (parent != nullptr)
    {
        const std::vector<NPopulation*>& children = parent->GetChildren();
        if (parent->IsSeries())
        {
            // In a series the leaf is paired with its direct neighbours: for the third of five
            // children these are the second and the fourth. The ends have one neighbour less.
            const auto at = std::find(children.begin(), children.end(), leaf);
            if (at != children.begin() && at != children.end())
                row->PredictAnchor(*this, leaf, *(at - 1));
            if (at != children.end() && at + 1 != children.end())
                row->PredictAnchor(*this, leaf, *(at + 1));
            // The first child also carries the prediction beyond its own series, by pairing the
            // parent with the grandparent's children and then with the grandparent's own parent.
            if (at == children.begin())
                if (NPopulation* grand = parent->GetParent())
                {
                    const std::vector<NPopulation*>& uncles = grand->GetChildren();
                    for (auto it = uncles.rbegin(); it != uncles.rend(); ++it)
                        row->PredictAnchor(*this, parent, *it);
                    row->PredictAnchor(*this, parent, grand->GetParent());
                }
        }
        else
        {
            row->PredictAnchor(*this, leaf, parent);
            // Outside a series the walk climbs to the root, pairing the reference of each level
            // with that level's children and, except at the root, with the level's parent.
            for (NPopulation* node = parent; node != nullptr; node = node->GetParent())
            {
                NPopulation* reference = node->GetReference();
                const std::vector<NPopulation*>& nodes = node->GetChildren();
                for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
                    row->PredictAnchor(*this, reference, *it);
                if (node->GetParent() != nullptr)
                    row->PredictAnchor(*this, reference, node->GetParent());
            }
        }
    }
    InvalidateRow(row, -1);

    NDynamicArray<GelPane*> panes;
    SheetPanes(pane, panes);
    NDynamicArray<GelPane*> others;
    for (GelPane* each : panes)
    {
        // The clicked pane itself, panes outside the match set and columns without an anchor are
        // left out, as there is nothing to line up in them.
        const int c = each != &pane ? FindGel(each->GetGel()) : -1;
        if (c >= 0 && row->anchors[std::size_t(c)].state != None)
            (void)others.Add(each);
    }
    if (others.GetCount() > 0 && HasPosition(clicked))
        pane.SynchronizeOnPoint(others, QPoint(clicked.x, clicked.y));
}

// Works on m_currentRow, so the row being committed must be the current one. An anchor that
// already has an annotation moves it; otherwise an annotation covering the point is reused, or one
// is created.
void Manager::EnsureAnchorAnnotation(int column, GelPane& pane)
{
    Row* row = m_currentRow;
    Gel* gel = GetGel(column);
    AnnotationManager* annotations = gel != nullptr ? AnnotationsOf(*gel) : nullptr;
    if (row == nullptr || annotations == nullptr)
        return;
    LandmarkAnchor& anchor = row->anchors[std::size_t(column)];
    QPoint point(anchor.x, anchor.y);
    SpotsManager* spots = gel->GetSpotsManager();
    BaseSpot* peak = spots != nullptr ? spots->FindSpotAt(point) : nullptr;
    if (anchor.annotation != nullptr)
    {
        if (peak != nullptr)
        {
            // The position is read back after linking, so that the anchor follows the annotation's
            // corner and not the point that was dropped.
            anchor.annotation->LinkToPeak(peak);
            const QRect r = anchor.annotation->GetRect();
            anchor.x = r.left;
            anchor.y = r.top;
            anchor.spotId = anchor.annotation->GetLinkedPeakId();
        }
        else
        {
            anchor.annotation->SetPosition(point);
        }
    }
    else
    {
        if (peak != nullptr)
            point = peak->GetPosition();
        // Another landmark's annotation there stays its own (only in the pane's own MS-Run).
        if (gel == &pane.GetGel() && FindLandmarkAnnotationAt(pane, point, nullptr))
            return;
        Annotation* found = nullptr;
        const AnnotationContainer& container = annotations->GetContainer();
        for (int i = 0; i < container.GetCount() && found == nullptr; ++i)
            if (container[i]->GetRect().Contains(point))
                found = container[i];
        if (found == nullptr)
            found =
                Annotation::CreateAt(*annotations, QRect(point.x, point.y, point.x, point.y), peak);
        // SetAnnotation also sets the state, position and spot id, so the anchor ends up matching
        // the annotation.
        anchor.SetAnnotation(found);
    }
    SetModified();
}

void Manager::OnLabelChanged(Annotation& annotation)
{
    Gel* gel = annotation.GetGel();
    const int column = gel != nullptr ? FindGel(*gel) : -1;
    Row* row = column >= 0 ? FindRowOfAnnotation(column, &annotation) : nullptr;
    if (row == nullptr)
        return;
    // Invalidated while the anchor still holds its old point, since that is where the landmark was
    // drawn.
    InvalidateRow(row, column);
    LandmarkAnchor& anchor = row->anchors[std::size_t(column)];
    const QRect r = annotation.GetRect();
    anchor.x = r.left;
    anchor.y = r.top;
    anchor.spotId = annotation.GetLinkedPeakId();
    SetModified();
}

// Clears the link but keeps the row and the anchor's position. SetAnnotation unlinks before it
// deletes a label, so that its own deletions find no row here and do not reset the state.
void Manager::OnLabelDestroyed(Annotation& annotation)
{
    Gel* gel = annotation.GetGel();
    const int column = gel != nullptr ? FindGel(*gel) : -1;
    Row* row = column >= 0 ? FindRowOfAnnotation(column, &annotation) : nullptr;
    if (row == nullptr)
        return;
    InvalidateRow(row, column);
    LandmarkAnchor& anchor = row->anchors[std::size_t(column)];
    anchor.annotation = nullptr;
    anchor.state = None;
    SetModified();
}

Manager::Row* Manager::FindRowOfAnnotation(int column, const Annotation* annotation) const
{
    if (annotation == nullptr || column < 0)
        return nullptr;
    const auto linked = [&](const Row* row)
    {
        return column < int(row->anchors.size()) &&
               row->anchors[std::size_t(column)].annotation == annotation;
    };
    // The current row is tried first because it may not be in the list yet.
    if (m_currentRow != nullptr && linked(m_currentRow))
        return m_currentRow;
    for (int i = GetRowCount() - 1; i >= 0; --i)
        if (linked(GetRow(i)))
            return GetRow(i);
    return nullptr;
}

namespace
{
void UnlinkLabel(Gel* gel, Annotation* annotation)
{
    // Only an annotation the open MS-Run still holds.
    AnnotationManager* annotations = gel != nullptr ? AnnotationsOf(*gel) : nullptr;
    if (annotations == nullptr)
        return;
    const AnnotationContainer& container = annotations->GetContainer();
    int i = container.GetCount() - 1;
    // Only pointers are compared here; annotation is not dereferenced until the container is known
    // to hold it, as it may already have been deleted.
    while (i >= 0 && container[i] != annotation)
        --i;
    if (i < 0)
        return;
    if (AnnotationLabel* label = annotation->FindLabel(kLandmark))
        (void)annotation->DeleteLabel(label, true);
}
// position is meaningful only when this returns true.
bool NearestLandmark(GelPane& pane, const QPoint& point, QPoint& position)
{
    AnnotationManager* annotations = AnnotationsOf(pane.GetGel());
    const AnnotationCategory* category =
        annotations != nullptr ? annotations->FindCategory(kLandmark) : nullptr;
    if (category == nullptr)
        return false;
    Annotation* nearest = nullptr;
    category->FindNearestAnnotation(point, nearest, position);
    return nearest != nullptr;
}
} // namespace

// Connects the manager to annotations, panes and labels through plain function pointers. Without
// it presses never reach RunMouseTask, and anchors do not follow when their labels move or go.
void InstallLandmarkTool()
{
    Manager::LabelHooks hooks;
    hooks.unlink = &UnlinkLabel;
    hooks.label = &LabelRow;
    hooks.idOf = [](const Annotation* annotation) { return annotation->GetId(); };
    (void)Manager::InstallLabelHooks(hooks);
    SheetPaneHost::InstallLandmarkHooks(&OfferPress, &DrawOf, &NearestLandmark);
    LandmarkLabel::InstallHooks(&OnMoved, &OnDestroyed);
}

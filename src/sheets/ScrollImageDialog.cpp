/*
 * Lets the user set the visible part of the selected panes by editing a range for each image axis,
 * x in the first view and y in the second. The views work with fractions of the image from 0 to 1,
 * which FormatValues and ValuesToFractions convert to and from texts in the chosen unit. The
 * dialog polls the selection and hands a newly selected pane to both views, while a change in the
 * pane itself reaches each view through its listener. Apply turns the edited fractions into one
 * pixel rectangle and fits the selected panes of the pane's sheet to it. There is a single dialog,
 * and its CloseWindow only hides it.
 */
#include "sheets/ScrollImageDialog.h"

#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "display/GelPane.h"
#include "display/WarpingManager.h"
#include "msrun/Gel.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QApplication.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// User-interface thread only.
ScrollImageDialog* s_instance = nullptr;

/// The first selected pane: the last one of the array, which is walked backwards.
GelPane* FirstSelectedPane()
{
    NDynamicArray<GelPane*> panes;
    ::GetSelectedPanesOfCurrentSheet(panes);
    return panes.GetCount() > 0 ? panes[0] : nullptr;
}

/// Rounding half away from zero.
int RoundAway(double v)
{
    return int(std::lround(v));
}

/// A fraction of the image; (0, 1) when the extent is not positive.
void FractionsAlong(int low, int high, int extent, double& s, double& e)
{
    // An extent of 0, a single pixel, would divide by zero, so the full range stands then. The
    // results are not clamped: low -100 with extent 1000 gives -0.1.
    s = 0.0;
    e = 1.0;
    if (extent > 0)
    {
        s = double(low) / extent;
        e = double(high) / extent;
    }
}

/// The image's extents less one: nx and ny (-1 for an empty image).
QPoint LastPixels(const GelPane& pane)
{
    const QRect image = pane.GetGel().GetImageRect();
    // An image 1000 pixels wide gives 999, the offset of its last pixel; the -1 of an empty one
    // tells callers that the axis cannot be scaled.
    const QPoint size = image.IsEmpty() ? QPoint(0, 0) : image.GetSize();
    return QPoint(size.x > 0 ? size.x - 1 : -1, size.y > 0 ? size.y - 1 : -1);
}

// The list index of an entry is passed on as the unit, so the order here must match the values of
// kPixels, kPercent and kReal.
constexpr const char* kUnits[] = {"Pixel coordinate", "Percentage", "Real coordinate"};
} // namespace

// ScrollImageWithTextRootView

const NRuntimeInfo ScrollImageWithTextRootView::s_runtimeInfo("ScrollImageWithTextRootView");

int ScrollImageWithTextRootView::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ScrollImageWithTextRootView::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ScrollImageWithTextRootView::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ScrollImageWithTextRootView::Listener::Listener(ScrollImageWithTextRootView& view, GelPane& pane)
    : NModificationNotifier::Listener(&pane.GetViewNotifier()), m_view(view)
{
}

void ScrollImageWithTextRootView::Listener::OnNotify()
{
    // Taken afresh at the next idle pass: this listener is replaced then.
    QDelayedCallbackManager::Get().Schedule(
        -1.0, [](void* view) { static_cast<ScrollImageWithTextRootView*>(view)->OnPaneNotified(); },
        &m_view);
}

ScrollImageWithTextRootView::ScrollImageWithTextRootView(QBaseWindow& owner,
                                                         const QResource& placeholder,
                                                         QEditField* fromField,
                                                         QEditField* toField,
                                                         QStaticText* lowerText,
                                                         QStaticText* upperText, bool xAxis)
    : RangeControlWithTextRootView(owner, placeholder, fromField, toField, lowerText, upperText),
      m_xAxis(xAxis)
{
}

ScrollImageWithTextRootView::~ScrollImageWithTextRootView()
{
    // A scheduled OnPaneNotified holds a plain pointer to this view, so it is cancelled before the
    // view goes.
    QDelayedCallbackManager::Get().RemoveAll(this);
    m_listener.reset();
}

GelPane* ScrollImageWithTextRootView::GetPane() const
{
    // m_pane is a plain pointer that can outlast its pane, so it is given out only while the watch
    // still has a target.
    return m_paneWatch.GetTarget() != nullptr ? m_pane : nullptr;
}

void ScrollImageWithTextRootView::OnPaneNotified()
{
    // Everything tied to the old pane is dropped, unapplied edits included, before the selection
    // is asked again; the pane found may be the same one or another.
    m_pane = nullptr;
    m_paneWatch.Unlink();
    m_listener.reset();
    SetModified(false);
    if (GelPane* pane = FirstSelectedPane())
        SetPane(pane);
    else
        Clear();
}

QRect ScrollImageWithTextRootView::GetShownArea(const GelPane& pane)
{
    const QRect& area = pane.GetDisplayArea();
    if (!area.IsEmpty())
        return area;
    // A pane never aligned has no display area: what it shows of its image stands for it.
    const QRect image = pane.GetGel().GetImageRect();
    QRect visible = pane.GetVisibleRect();
    visible.Intersect(image);
    return visible.IsEmpty() ? image : visible;
}

void ScrollImageWithTextRootView::GetAxisFractions(const GelPane& pane, bool xAxis, double& s,
                                                   double& e)
{
    const QRect area = GetShownArea(pane);
    const QPoint last = LastPixels(pane);
    // For an image 1001 pixels wide last.x is 1000, so an area from 250 to 750 gives 0.25 and
    // 0.75.
    if (xAxis)
        FractionsAlong(area.left, area.right, last.x, s, e);
    else
        FractionsAlong(area.top, area.bottom, last.y, s, e);
}

void ScrollImageWithTextRootView::SetPane(GelPane* pane)
{
    // A null pane or one without bounds is ignored, and the view keeps what it had.
    if (pane == nullptr || pane->GetLocalBounds().IsEmpty())
        return;
    SetActive(true);
    m_listener.reset();
    // The pane and its watch are set before any value is shown, because FormatValues gets the pane
    // through GetPane and writes nothing without one.
    m_pane = pane;
    m_paneWatch.Observe(&pane->GetWatchers());
    m_listener = std::make_unique<Listener>(*this, *pane);
    double s = 0.0;
    double e = 1.0;
    GetAxisFractions(*pane, m_xAxis, s, e);
    ShowLimits();
    double lower = 0.0;
    double upper = 0.0;
    if (ReadLimits(lower, upper) && lower < 0.0 && upper < 0.0)
        RangeControlWithTextRootView::SetRange(-1.0, -1.0, true, true);
    else
        RangeControlWithTextRootView::SetRange(s, e, true, true);
    // The values came from the pane and not from the user, so they must not count as an edit for
    // Apply.
    SetModified(false);
}

void ScrollImageWithTextRootView::OnResized()
{
    // The edit state and the values are saved before the rebuild: SetPane below returns the range
    // to the pane's own and clears the modified flag, so both have to be put back afterwards.
    const bool modified = IsModified();
    double s = 0.0;
    double e = 1.0;
    if (!ReadValues(s, e))
    {
        s = 0.0;
        e = 1.0;
    }
    RebuildControl();
    if (GelPane* pane = GetPane())
    {
        SetPane(pane);
        RangeControlWithTextRootView::SetRange(s, e, true, true);
    }
    SetModified(modified);
}

void ScrollImageWithTextRootView::GetAxis(const GelPane& pane, double& a, double& n) const
{
    const QRect r = pane.GetGel().GetImageRect();
    if (m_xAxis)
    {
        a = r.left;
        // A negative extent becomes -1, which ValuesToFractions refuses for pixels.
        n = r.right - r.left < 0 ? -1 : r.right - r.left;
    }
    else
    {
        a = r.top;
        n = r.bottom - r.top < 0 ? -1 : r.bottom - r.top;
    }
}

void ScrollImageWithTextRootView::FormatValues(double s, double e, NString& from, NString& to)
{
    const GelPane* pane = GetPane();
    if (pane == nullptr)
        return;
    double a = 0.0;
    double n = 0.0;
    GetAxis(*pane, a, n);
    switch (GetUnit())
    {
    case kPixels:
        // With a = 0 and n = 1000, fractions 0.25 and 0.75 become 250 and 750; ValuesToFractions
        // goes the other way.
        from = NNumberStr(a + s * n, 4, 1);
        to = NNumberStr(a + e * n, 4, 1);
        break;
    case kPercent:
        from = NNumberStr(s * 100.0, 4, 1);
        to = NNumberStr(e * 100.0, 4, 1);
        break;
    case kReal:
    {
        const QRect r = pane->GetGel().GetImageRect();
        const double nx = r.right - r.left < 0 ? -1 : r.right - r.left;
        const double ny = r.bottom - r.top < 0 ? -1 : r.bottom - r.top;
        double first[2] = {0.0, 0.0};
        double second[2] = {0.0, 0.0};
        // PixelToValue takes a point, so the fraction is applied to x and y alike and only the
        // value of this view's axis is used. Rounding to a whole pixel can put the text up to half
        // a pixel off the exact fraction.
        pane->GetGel().PixelToValue(
            QPoint(r.left + RoundAway(s * nx), r.top + RoundAway(s * ny)), first);
        pane->GetGel().PixelToValue(
            QPoint(r.left + RoundAway(e * nx), r.top + RoundAway(e * ny)), second);
        const int index = m_xAxis ? 0 : 1;
        from = NNumberStr(first[index], 6, 3);
        to = NNumberStr(second[index], 6, 3);
        break;
    }
    default:
        break;
    }
}

bool ScrollImageWithTextRootView::ValuesToFractions(int unit, double p, double q,
                                                    const Measure& measure, double& s, double& e)
{
    switch (unit)
    {
    case kPixels:
        if (!measure.hasPane || measure.n <= 0.0)
            return false; // no pane, or an image without extent
        s = (p - measure.a) / measure.n;
        e = (q - measure.a) / measure.n;
        break;
    case kPercent:
        s = p / 100.0;
        e = q / 100.0;
        break;
    case kReal:
        // Limits may run downwards: with low 1400 and high 400, the values 650 and 900 give 0.75
        // and 0.5, which the swap below puts in order. Equal limits would divide by zero.
        if (!measure.limitsRead || measure.high == measure.low)
            return false; // no extent to measure against
        s = (p - measure.low) / (measure.high - measure.low);
        e = (q - measure.low) / (measure.high - measure.low);
        break;
    default:
        return false;
    }
    // The negated test also catches NaN. A value out of range falls back to the full range on its
    // own side, not to the nearer end: a start of 120 percent becomes 0, not 1.
    if (!(s >= 0.0 && s <= 1.0))
        s = 0.0;
    if (!(e >= 0.0 && e <= 1.0))
        e = 1.0;
    if (e < s)
        std::swap(s, e);
    return true;
}

bool ScrollImageWithTextRootView::ReadValues(double& s, double& e)
{
    double p = 0.0;
    double q = 0.0;
    // Normalise is asked only when the texts cannot be read; if it fails too, s and e keep the
    // caller's values.
    if (!ReadTexts(p, q) && !Normalise(p, q))
        return false;
    Measure measure;
    if (const GelPane* pane = GetPane())
    {
        measure.hasPane = true;
        GetAxis(*pane, measure.a, measure.n);
    }
    measure.limitsRead = ReadLimits(measure.low, measure.high);
    return ValuesToFractions(GetUnit(), p, q, measure, s, e);
}

// ScrollImageDialog

const NRuntimeInfo ScrollImageDialog::s_runtimeInfo("ScrollImageDialog");

int ScrollImageDialog::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ScrollImageDialog::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ScrollImageDialog::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ScrollImageDialog& ScrollImageDialog::Instance()
{
    if (s_instance == nullptr)
        s_instance = new ScrollImageDialog();
    return *s_instance;
}

ScrollImageDialog* ScrollImageDialog::Find()
{
    return s_instance;
}

bool ScrollImageDialog::IsShown()
{
    return s_instance != nullptr && s_instance->IsVisible() && !s_instance->IsMinimized();
}

void ScrollImageDialog::DestroyInstance()
{
    // The pointer is cleared before the destructor runs, so Find and IsShown no longer see the
    // dialog while it is being taken apart.
    delete std::exchange(s_instance, nullptr);
}

ScrollImageDialog::ScrollImageDialog()
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, false),
      m_apply(GetPushText(kApplyId)), m_close(GetPushText(kCloseId))
{
    SetTitle(NStr("Adjust Visible Area"));
    if (QStaticText* title = GetStaticText(kFirstTitleId))
        title->SetText(NStr("Mass Spectrum"));
    if (QStaticText* title = GetStaticText(kSecondTitleId))
        title->SetText(NStr("Chromatogram"));
    // The from-fields and lower limits keep to the left edge, the to-fields and upper limits
    // to the right one.
    for (const int id : {kFirstFromId, kFirstLowerId, kSecondFromId, kSecondLowerId})
        if (QControl* control = FindControl(id))
            control->SetAnchors(QControl::Anchors{true, true, false, false});
    for (const int id : {kFirstToId, kFirstUpperId, kSecondToId, kSecondUpperId})
        if (QControl* control = FindControl(id))
            control->SetAnchors(QControl::Anchors{false, true, true, false});
    m_first = new ScrollImageWithTextRootView(
        *this, QResource(kFirstViewId), GetEditField(kFirstFromId), GetEditField(kFirstToId),
        GetStaticText(kFirstLowerId), GetStaticText(kFirstUpperId), true);
    m_second = new ScrollImageWithTextRootView(
        *this, QResource(kSecondViewId), GetEditField(kSecondFromId), GetEditField(kSecondToId),
        GetStaticText(kSecondLowerId), GetStaticText(kSecondUpperId), false);
    m_first->SetUnit(RangeControlWithTextRootView::kReal);
    m_second->SetUnit(RangeControlWithTextRootView::kReal);
    if (QPopUpList* units = GetPopUpList(kUnitListId))
    {
        for (const char* unit : kUnits)
            units->InsertItem(NStr(unit), -1);
        units->SetSelection(RangeControlWithTextRootView::kReal);
        units->SetDataCallback(
            [](void* dialog, QControl* control)
            {
                static_cast<ScrollImageDialog*>(dialog)->SetUnit(
                    static_cast<QPopUpList*>(control)->GetSelection());
            },
            this);
    }
    if (m_apply != nullptr)
        m_apply->SetDataCallback([](void* dialog, QControl*)
                                 { static_cast<ScrollImageDialog*>(dialog)->Apply(); },
                                 this);
    if (m_close != nullptr)
        m_close->SetDataCallback([](void* dialog, QControl*)
                                 { (void)static_cast<ScrollImageDialog*>(dialog)->Close(true); },
                                 this);
    Center(true, true, nullptr);
}

ScrollImageDialog::~ScrollImageDialog()
{
    // Cancels the pending poll, which holds a plain pointer to this dialog.
    QDelayedCallbackManager::Get().RemoveAll(this);
    // The views were given this window's fields, so they are deleted while the window itself still
    // exists.
    delete std::exchange(m_first, nullptr);
    delete std::exchange(m_second, nullptr);
    if (s_instance == this)
        s_instance = nullptr;
}

void ScrollImageDialog::CloseWindow()
{
    Hide();
}

bool ScrollImageDialog::UpdateForPane(GelPane* pane)
{
    // A null pane stands for whichever pane is selected first; any other pane must be that one or
    // is refused. Loading it resets both views, so unapplied edits are lost.
    GelPane* first = FirstSelectedPane();
    if (first == nullptr || (pane != nullptr && pane != first))
        return false;
    m_first->SetPane(first);
    m_second->SetPane(first);
    return true;
}

void ScrollImageDialog::Poll(void* dialog)
{
    static_cast<ScrollImageDialog*>(dialog)->UpdateState();
}

void ScrollImageDialog::UpdateState()
{
    // Each run schedules the next, so the poll goes on until the destructor removes it.
    QDelayedCallbackManager::Get().Schedule(kPollPeriod, Poll, this);
    GelPane* first = FirstSelectedPane();
    // Only a different pane is loaded, since SetPane would wipe the user's edits at every poll.
    // With nothing selected the views keep their pane.
    if (first != nullptr && first != m_first->GetPane())
        (void)UpdateForPane(nullptr);
    if (m_apply != nullptr)
        m_apply->SetState(m_first->IsModified() || m_second->IsModified() ? 2 : 3);
}

void ScrollImageDialog::SetUnit(int unit)
{
    m_first->SetUnit(unit);
    m_second->SetUnit(unit);
    (void)UpdateForPane(nullptr);
}

QRect ScrollImageDialog::ComputeArea(const GelPane& pane, bool xEdited, double xs, double xe,
                                     bool yEdited, double ys, double ye)
{
    QRect t = ScrollImageWithTextRootView::GetShownArea(pane);
    const QPoint last = LastPixels(pane);
    if (xEdited && last.x >= 0)
    {
        // The product is cut to a whole pixel: with last.x at 999, fractions 0.25 and 0.75 give
        // 249 and 749. An axis that was not edited keeps its shown edges.
        t.left = int(xs * last.x);
        t.right = int(xe * last.x);
    }
    if (yEdited && last.y >= 0)
    {
        t.top = int(ys * last.y);
        t.bottom = int(ye * last.y);
    }
    const WarpingManager* warp = pane.GetWarp();
    if (warp != nullptr && pane.IsAlignedToReference())
    {
        // The rectangle is in the reference's pixels; the pane shows image rectangles.
        QRect mapped;
        // Two whole corners are mapped, so under an alignment an axis that was not edited can move
        // as well.
        mapped.SetFromPoints(warp->ReferenceToImage(QPoint(t.left, t.top)),
                             warp->ReferenceToImage(QPoint(t.right, t.bottom)));
        t = mapped;
    }
    return t;
}

void ScrollImageDialog::Apply()
{
    const bool xModified = m_first->IsModified();
    const bool yModified = m_second->IsModified();
    if (!xModified && !yModified)
        return;
    GelPane* pane = m_first->GetPane();
    if (pane == nullptr)
        return;
    double xs = 0.0;
    double xe = 1.0;
    double ys = 0.0;
    double ye = 1.0;
    // An axis whose texts give no fractions keeps what the pane shows.
    const bool xEdited = xModified && m_first->ReadValues(xs, xe);
    const bool yEdited = yModified && m_second->ReadValues(ys, ye);
    // Computed once, before the first FitRect, so that each selected pane gets the same rectangle,
    // including the pane it is derived from.
    const QRect area = ComputeArea(*pane, xEdited, xs, xe, yEdited, ys, ye);
    NDynamicArray<GelPane*> panes;
    if (const Sheet* sheet = pane->GetSheet())
        sheet->GetSelectedPanes(panes);
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        panes[i]->FitRect(area, true);
    m_first->SetModified(false);
    m_second->SetModified(false);
}

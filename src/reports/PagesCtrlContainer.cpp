/*
 * Lets the user turn the pages of a report's grid with a slider and a text in the tool bar. The
 * end of a scroll goes from the slider to GoToPage, which moves the grid and those linked to it; a
 * page set by the grid comes in through SetPage and moves slider and text. The slider holds the
 * position and the maximum that the text shows. Slider positions count from 1, while the pages
 * given to GoToPage count from 0.
 */
#include "reports/PagesCtrlContainer.h"

#include "base/NString.h"
#include "reports/PlotReport.h"
#include "ui/QApplication.h"
#include "ui/QToolBar.h"
#include "ui/QWindowPeer.h"

#include <string>

namespace
{
constexpr int kTextId = 0xFFFF;
constexpr int kSliderId = 0;
constexpr QRect kTextRect(0, 3, 100, 17);
constexpr QRect kSliderRect(0, 0, 50, 20);
} // namespace

const NRuntimeInfo PagesTextCtrl::s_runtimeInfo("PagesTextCtrl");

int PagesTextCtrl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* PagesTextCtrl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& PagesTextCtrl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

PagesTextCtrl::PagesTextCtrl(QCaptionPeer* peer, QControlsSupervisor* supervisor)
    : QCaption(peer, supervisor, kTextId)
{
}

const NRuntimeInfo PagesSliderCtrl::s_runtimeInfo("PagesSliderCtrl");

int PagesSliderCtrl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* PagesSliderCtrl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& PagesSliderCtrl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

PagesSliderCtrl::PagesSliderCtrl(QSliderPeer* peer, QControlsSupervisor* supervisor,
                                 PagesCtrlContainer& container)
    : QSlider(peer, supervisor, kSliderId), m_container(container)
{
}

void PagesSliderCtrl::OnScroll(ScrollCode code, int thumbPosition)
{
    QSlider::OnScroll(code, thumbPosition);
    // The position counts from 1 and GoToPage from 0, so slider position 3 asks for page 2. Scroll
    // codes before the end change the text alone.
    if (code == ScrollCode::EndScroll)
        m_container.GoToPage(GetPosition() - 1);
    m_container.UpdateText();
}

PagesCtrlContainer::PagesCtrlContainer(PlotReport& report) : m_report(report)
{
    // A report without a native window gives null peers, but both controls are still made, so the
    // other methods use m_text and m_slider without a null test.
    QWindowPeer* peer = report.GetPeer();
    m_text = new PagesTextCtrl(
        peer != nullptr ? peer->CreateTextPeer(kTextRect, NString("0"), true) : nullptr, &report);
    m_slider = new PagesSliderCtrl(peer != nullptr ? peer->CreateSliderPeer(kSliderRect) : nullptr,
                                   &report, *this);
    m_slider->SetRange(1, 1, 1);
}

PagesCtrlContainer::~PagesCtrlContainer()
{
    // The report deletes its browser before its panes, and so before the grid.
    if (m_grid != nullptr)
        m_grid->ForgetPageControl(this);
    delete m_slider;
    delete m_text;
}

void PagesCtrlContainer::AddToToolBar()
{
    // Without a QToolBar m_inToolBar stays false, and SetVisible then does no more than record the
    // flag.
    if (auto* bar = dynamic_cast<QToolBar*>(m_report.GetToolBar()))
    {
        bar->AddWindowControl(*m_text);
        bar->AddWindowControl(*m_slider);
        m_inToolBar = true;
    }
    SetPosition(1, 1);
}

void PagesCtrlContainer::SetPosition(int page, int pageCount)
{
    // The range is set before the position, so that page 5 of 8 is placed in the range 1 to 8 and
    // not in the old one.
    if (pageCount != -1)
        m_slider->SetRange(1, pageCount, 1);
    m_slider->SetPosition(page);
    UpdateText();
}

void PagesCtrlContainer::UpdateText()
{
    const std::string text = "page " + std::to_string(m_slider->GetPosition()) + "/" +
                             std::to_string(m_slider->GetMaximum());
    m_text->SetText(NString(text.c_str()));
}

// With browsers A and B linked both ways, A moves its grid and calls B, B calls A back, and A
// returns at once because m_going is set. When the own grid is already on the page, the linked
// grids are not moved either.
void PagesCtrlContainer::GoToPage(int page)
{
    // A linked grid already on the page ends the chain of linked browsers.
    if (m_grid == nullptr || m_grid->GetPageOf(m_grid->GetFirstShown()) == page || m_going)
        return;
    // Grids linked both ways that cannot reach the page would call each other for ever.
    m_going = true;
    (void)m_grid->GoToPage(page);
    // A linked grid with a browser is moved through it, so that the links of that browser are
    // followed too; one without is moved directly.
    for (NGridPane* linked : m_linked)
    {
        if (auto* browser = dynamic_cast<PagesCtrlContainer*>(linked->GetPageControl()))
            browser->GoToPage(page);
        else
            (void)linked->GoToPage(page);
    }
    // Cleared before the idle work, so that a page change started from there is not turned away.
    m_going = false;
    if (QApplication* application = QApplication::Get())
        application->ProcessIdleWork(true);
}

void PagesCtrlContainer::SetVisible(bool visible)
{
    m_visible = visible;
    if (!m_inToolBar)
        return;
    if (auto* bar = dynamic_cast<QToolBar*>(m_report.GetToolBar()))
    {
        bar->ShowControl(*m_text, visible);
        bar->ShowControl(*m_slider, visible);
    }
}

void PagesCtrlContainer::LinkGrid(NGridPane* grid)
{
    (void)m_linked.Add(grid);
}

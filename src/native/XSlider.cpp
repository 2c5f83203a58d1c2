#include "native/XSlider.h"

#include "native/XBindContext.h"
#include "native/XScrollCodes.h"
#include "ui/QSlider.h"

#include <algorithm>
#include <utility>

QControl* XSlider::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    const long style =
        (control.flags & ControlFlag::kVertical) != 0 ? wxSB_VERTICAL : wxSB_HORIZONTAL;
    auto* bar =
        new wxScrollBar(context.parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), style);
    return new QSlider(new XSlider(bar), context.supervisor, control.id);
}

XSlider::XSlider(wxScrollBar* bar) : XWidgetPeer(bar)
{
    Apply(0);
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
          wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        bar->Bind(type, &XSlider::OnScroll, this);
}

XSlider::~XSlider()
{
    DestroyWidget();
}

int XSlider::GetScrollPosition()
{
    wxScrollBar* bar = GetWidget();
    return bar != nullptr ? m_minimum + bar->GetThumbPosition() : m_position;
}

void XSlider::SetNativePosition(int position)
{
    wxScrollBar* bar = GetWidget();
    if (bar == nullptr)
        return;
    bar->SetThumbPosition(position - m_minimum); // the toolkit keeps it within the bar
    m_position = GetScrollPosition();
    bar->Refresh();
}

void XSlider::SetNativeRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    Apply(m_position);
}

void XSlider::SetPageSize(int size)
{
    m_pageSize = size;
    Apply(m_position);
}

void XSlider::Apply(int position)
{
    wxScrollBar* bar = GetWidget();
    if (bar == nullptr)
        return;
    const int thumb = std::max(m_pageSize, 1);
    // The bar counts from 0; a range beyond an int is cut.
    const long long span = static_cast<long long>(m_maximum) - m_minimum + 1;
    const int range = static_cast<int>(std::min<long long>(span, 0x7fffffff));
    // The toolkit's page step is the slider's, so that it tells page clicks from drags.
    const auto* slider = static_cast<const QSlider*>(GetControl());
    const int pageStep = slider != nullptr ? slider->GetPageStep() : thumb;
    bar->SetScrollbar(position - m_minimum, thumb, range, pageStep, true);
    m_position = GetScrollPosition();
}

void XSlider::OnScroll(wxScrollEvent& event)
{
    auto* slider = static_cast<QSlider*>(GetLiveControl());
    if (slider == nullptr)
        return;
    const wxEventType type = event.GetEventType();
    const int thumb = m_minimum + event.GetPosition();
    ScrollCode code = ScrollCode::EndScroll;
    if (StepCode(type, code, false))
    {
        // The toolkit has moved the thumb by its own step already: the slider steps from where
        // it stood.
        GetWidget()->SetThumbPosition(m_position - m_minimum);
        OnScrollBarScroll(*slider, code, 0);
        m_moved = true;
        EndScroll();
    }
    else if (type == wxEVT_SCROLL_THUMBTRACK)
    {
        OnScrollBarScroll(*slider, ScrollCode::ThumbTrack, thumb);
        m_moved = true;
    }
    else if (type == wxEVT_SCROLL_THUMBRELEASE)
    {
        OnScrollBarScroll(*slider, ScrollCode::ThumbPosition, thumb);
        m_moved = true;
        EndScroll();
    }
    else if (type == wxEVT_SCROLL_CHANGED)
    {
        // Follows every finished move where the toolkit sends it; ends a move that had no end
        // of its own (the wheel), and nothing after one that had.
        EndScroll();
    }
}

void XSlider::EndScroll()
{
    if (!std::exchange(m_moved, false))
        return;
    // Last: the action may close the window, and this peer with it.
    if (auto* slider = static_cast<QSlider*>(GetLiveControl()))
        OnScrollBarScroll(*slider, ScrollCode::EndScroll, 0);
}

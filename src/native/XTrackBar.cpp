/*
 * Puts a wxSlider behind a QTrackBar and turns the slider's events into the track bar's scroll
 * codes. Bind creates the slider from a template and wraps it in the peer; the constructor routes
 * the scroll events to OnScroll. OnScroll reports each step or thumb move and notes it in m_moved,
 * which EndTrack uses up to send one EndScroll per move. The getters and setters go straight to
 * the slider and fall back to 0 or to nothing once it is gone.
 */
#include "native/XTrackBar.h"

#include "native/XBindContext.h"
#include "native/XScrollCodes.h"
#include "ui/QTrackBar.h"

#include <algorithm>
#include <utility>

QControl* XTrackBar::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    const long style =
        (control.flags & ControlFlag::kVertical) != 0 ? wxSL_VERTICAL : wxSL_HORIZONTAL;
    auto* slider = new wxSlider(context.parent, wxID_ANY, 0, 0, 100, rect.GetPosition(),
                                rect.GetSize(), style);
    return new QTrackBar(new XTrackBar(slider), context.supervisor, control.id);
}

XTrackBar::XTrackBar(wxSlider* slider) : XWidgetPeer(slider)
{
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
          wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE,
          wxEVT_SCROLL_CHANGED})
        slider->Bind(type, &XTrackBar::OnScroll, this);
}

XTrackBar::~XTrackBar()
{
    // The slider's event handlers point at this object, so the slider goes while the object is
    // still whole.
    DestroyWidget();
}

int XTrackBar::GetThumbPosition()
{
    wxSlider* slider = GetWidget();
    return slider != nullptr ? slider->GetValue() : 0;
}

void XTrackBar::SetThumbPosition(int position, bool redraw)
{
    wxSlider* slider = GetWidget();
    if (slider == nullptr)
        return;
    slider->SetValue(position);
    if (redraw)
        slider->Refresh();
}

// A maximum below the minimum is raised to it: 10 to 5 becomes 10 to 10.
void XTrackBar::SetNativeRange(int minimum, int maximum, bool redraw)
{
    wxSlider* slider = GetWidget();
    if (slider == nullptr)
        return;
    // The toolkit refuses a range upside down.
    slider->SetRange(minimum, std::max(minimum, maximum));
    if (redraw)
        slider->Refresh();
}

void XTrackBar::SetPageSize(int size)
{
    if (wxSlider* slider = GetWidget())
        slider->SetPageSize(size);
}

int XTrackBar::GetNativeMinimum()
{
    wxSlider* slider = GetWidget();
    return slider != nullptr ? slider->GetMin() : 0;
}

int XTrackBar::GetNativeMaximum()
{
    wxSlider* slider = GetWidget();
    return slider != nullptr ? slider->GetMax() : 0;
}

void XTrackBar::OnScroll(wxScrollEvent& event)
{
    auto* trackBar = static_cast<QTrackBar*>(GetLiveControl());
    if (trackBar == nullptr)
        return;
    const wxEventType type = event.GetEventType();
    ScrollCode code = ScrollCode::EndScroll;
    if (StepCode(type, code, true))
    {
        OnTrackBarScroll(*trackBar, code, event.GetPosition());
        m_moved = true;
        // A step is a whole move, so its end follows at once; a wxEVT_SCROLL_CHANGED after it
        // finds m_moved clear and sends nothing.
        EndTrack();
    }
    else if (type == wxEVT_SCROLL_THUMBTRACK)
    {
        OnTrackBarScroll(*trackBar, ScrollCode::ThumbTrack, event.GetPosition());
        m_moved = true;
    }
    else if (type == wxEVT_SCROLL_THUMBRELEASE)
    {
        OnTrackBarScroll(*trackBar, ScrollCode::ThumbPosition, event.GetPosition());
        m_moved = true;
        EndTrack();
    }
    else if (type == wxEVT_SCROLL_CHANGED)
    {
        // Ends a move that had no end of its own (the wheel), and nothing after one that had.
        EndTrack();
    }
}

// Sends EndScroll only if something moved since the last one. The flag is cleared before the
// action runs, so a nested call sends no second end.
void XTrackBar::EndTrack()
{
    if (!std::exchange(m_moved, false))
        return;
    // Last: the action may close the window, and this peer with it.
    if (auto* trackBar = static_cast<QTrackBar*>(GetLiveControl()))
        OnTrackBarScroll(*trackBar, ScrollCode::EndScroll, 0);
}

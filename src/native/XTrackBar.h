#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QTrackBarPeer.h"

#include <wx/slider.h>

struct XBindContext;

/// The native side of a track bar: a wxSlider. Its scroll events reach the track bar as its
/// scroll codes (OnTrackBarScroll); an end of tracking follows the release of the thumb and each
/// keyboard or page step. User-interface thread only.
class XTrackBar : public XWidgetPeer<QTrackBarPeer, wxSlider>
{
public:
    /// A slider in context.parent for the template (vertical with ControlFlag::kVertical), with
    /// its QTrackBar registered under the template's identifier.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    /// Takes over slider (a wx child of its parent) and routes its scroll events.
    explicit XTrackBar(wxSlider* slider);
    ~XTrackBar() override;

    [[nodiscard]] int GetThumbPosition() override;
    void SetThumbPosition(int position, bool redraw) override;
    void SetNativeRange(int minimum, int maximum, bool redraw) override;
    void SetPageSize(int size) override;
    [[nodiscard]] int GetNativeMinimum() override;
    [[nodiscard]] int GetNativeMaximum() override;

private:
    void OnScroll(wxScrollEvent& event);
    void EndTrack();

    bool m_moved = false; // moved since the last end of tracking
};

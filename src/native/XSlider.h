#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QSliderPeer.h"

#include <wx/scrolbar.h>

struct XBindContext;

/// The native side of a slider: a wxScrollBar whose range runs from the slider's minimum to its
/// maximum, the thumb as large as the page. The toolkit's scroll events reach the slider as its
/// scroll codes (OnScrollBarScroll); an end of scrolling follows each line or page step and the
/// release of the thumb, so that the slider's action fires once when the user is done.
/// User-interface thread only.
class XSlider : public XWidgetPeer<QSliderPeer, wxScrollBar>
{
public:
    /// A scroll bar in context.parent for the template (vertical with ControlFlag::kVertical),
    /// with its QSlider registered under the template's identifier.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    /// Takes over bar (a wx child of its parent) and routes its scroll events.
    explicit XSlider(wxScrollBar* bar);
    ~XSlider() override;

    [[nodiscard]] int GetScrollPosition() override;
    [[nodiscard]] int GetMinimum() override { return m_minimum; }
    [[nodiscard]] int GetMaximum() override { return m_maximum; }
    void SetNativePosition(int position) override;
    void SetNativeRange(int minimum, int maximum) override;
    void SetPageSize(int size) override;

private:
    /// Range, thumb, page step and position onto the scroll bar.
    void Apply(int position);
    void OnScroll(wxScrollEvent& event);
    /// The end of scrolling, once after each move.
    void EndScroll();

    int m_minimum = 0;
    int m_maximum = 100;
    int m_pageSize = 0;   // 0: no page; the thumb is one unit
    int m_position = 0;   // where the slider stands, whatever the toolkit did to the thumb
    bool m_moved = false; // moved since the last end of scrolling
};

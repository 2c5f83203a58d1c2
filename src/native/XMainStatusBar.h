#pragma once

#include "ui/QStatusBarPeer.h"

#include <wx/statusbr.h>

#include <vector>

class wxMouseEvent;

/// The main frame's status bar of text panes (QStatusBarPeer): a hidden pane takes no width, a
/// shown one its text's; the last pane takes what is left. Each pane has its own tooltip, asked
/// for (the hover handler) when the pointer comes over the pane.
class XMainStatusBar : public wxStatusBar, public QStatusBarPeer
{
public:
    XMainStatusBar(wxWindow& parent, int paneCount);

    [[nodiscard]] int GetPaneCount() const override { return int(m_texts.size()); }
    void SetPane(int index, const NBaseString& text, bool visible) override;
    void SetPaneTooltip(int index, const NBaseString& text) override;
    void SetHoverHandler(std::function<void()> handler) override { m_hover = std::move(handler); }

    /// The pane's width as laid out; 0 when hidden.
    [[nodiscard]] int GetPaneWidth(int index) const { return m_widths[std::size_t(index)]; }
    /// The pane under x (bar coordinates); -1 when none.
    [[nodiscard]] int PaneAt(int x) const;
    /// The toolkit's field rectangle, never negative: a hidden pane is 0 wide, less than the
    /// field's borders, and the toolkit repaints a field with that rectangle whenever its text
    /// changes (the menus' help text does so on pane 0).
    bool GetFieldRect(int i, wxRect& rect) const override;

private:
    void ApplyWidths();
    void OnMotion(wxMouseEvent& event);

    std::vector<wxString> m_texts;
    std::vector<wxString> m_tips;
    std::vector<bool> m_visible;
    std::vector<int> m_widths;
    std::function<void()> m_hover;
    int m_hoverPane = -1;
};

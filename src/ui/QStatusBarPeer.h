#pragma once

#include <functional>

class NBaseString;

/// The main frame's status bar of text panes, as the application writes it; the native layer
/// implements it. A hidden pane takes no room. User-interface thread only.
class QStatusBarPeer
{
public:
    virtual ~QStatusBarPeer() = default;

    [[nodiscard]] virtual int GetPaneCount() const = 0;
    /// The pane's text, its width fitted to it; the bar lays its panes out again.
    virtual void SetPane(int index, const NBaseString& text, bool visible) = 0;
    virtual void SetPaneTooltip(int index, const NBaseString& text) = 0;
    /// Runs when the pointer comes over a pane, before a tooltip shows (null: nothing).
    virtual void SetHoverHandler(std::function<void()> handler) = 0;
};
